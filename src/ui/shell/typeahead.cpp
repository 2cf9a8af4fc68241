#include "typeahead.h"

#include "editbehaviour.h"
#include "uskeymap.h"

#include "events/task.h"
#include "events/uiqueue.h"
#include "settings/config.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// How often a waiting entry looks whether the terminal is ready again.
// Short against a scanner's pace (a key every few milliseconds) and against
// any server's answer.
constexpr int kCheckIntervalMs = 2;

// A hold that ran out this much later than asked found the UI thread busy:
// keys read in that time may still be waiting in the window system's queue.
// They are taken first (one more short wait) before the run is ended.
constexpr qint64 kLateHoldMs = 20;
constexpr int kExtraHoldMs = 10;

// Releases of scan keys still to come are remembered up to this many (a
// release that never comes, the window having lost the keyboard, is then
// forgotten).
constexpr qsizetype kMaxSwallowed = 64;

// Widgets that hold the keys while they are visible (questions), and fields
// that take the scans of their task. UI thread.
std::vector<QPointer<QWidget>> gHolds;
std::vector<QPointer<QLineEdit>> gRoutes;

template <class T> void Prune(std::vector<QPointer<T>> &list)
{
  list.erase(std::remove_if(list.begin(), list.end(), [](const QPointer<T> &w) { return !w; }), list.end());
}

bool AnyHoldVisible()
{
  Prune(gHolds);
  return std::any_of(gHolds.begin(), gHolds.end(), [](const QPointer<QWidget> &w) { return w->isVisible(); });
}

// Clears a flag when it goes out of scope, also on an exception.
class TFlagGuard final
{
public:
  explicit TFlagGuard(bool &flag) : fFlag(flag) { fFlag = true; }
  ~TFlagGuard() { fFlag = false; }
  TFlagGuard(const TFlagGuard &) = delete;
  TFlagGuard &operator=(const TFlagGuard &) = delete;

private:
  bool &fFlag;
};

// What a key of a scan adds to its text: GS for the separator, printable
// characters as they are, nothing for other control characters (a line
// edit would not take them either).
QString ScanCharacters(const QString &text)
{
  QString kept;
  for (const QChar c : text) {
    if (c.unicode() == 0x1D || c.isPrint())
      kept += c;
  }
  return kept;
}

// The scanner's keys are read through the US layout (ScannerKeyboard US).
// Settings that cannot be read count as the default (the terminal's layout).
bool ReadScansAsUs()
{
  try {
    return Config().ScannerKeyboard() == TScannerKeyboard::Us;
  } catch (...) {
    return false;
  }
}

}  // namespace

const QString TTypeAhead::kOverflowMessage =
  QStringLiteral("Scans were coming in faster than the server answered; scan the last items again");

TTypeAhead::TTypeAhead(QObject *parent) : QObject(parent)
{
  setObjectName(QStringLiteral("TypeAhead"));
  fCheckTimer.setInterval(kCheckIntervalMs);
  connect(&fCheckTimer, &QTimer::timeout, this, [this] { TUiQueue::Guard([this] { Check(); }); });
  fHoldTimer.setSingleShot(true);
  connect(&fHoldTimer, &QTimer::timeout, this, [this] { TUiQueue::Guard([this] { HoldEnded(); }); });
  qApp->installEventFilter(this);
}

TTypeAhead::~TTypeAhead()
{
  qApp->removeEventFilter(this);
}

TTypeAhead *TTypeAhead::Of(const QWidget *widget)
{
  if (!widget)
    return nullptr;
  return widget->window()->findChild<TTypeAhead *>(QString(), Qt::FindDirectChildrenOnly);
}

void TTypeAhead::SetScope(QWidget *task)
{
  if (task == fScope.data())
    return;
  Drop();
  fScope = task;
}

void TTypeAhead::SetOverflowReport(std::function<void()> report)
{
  fOverflowReport = std::move(report);
}

void TTypeAhead::HoldWhileVisible(QWidget *widget)
{
  if (widget)
    gHolds.emplace_back(widget);
}

void TTypeAhead::RouteScans(QLineEdit *field)
{
  Prune(gRoutes);
  if (field)
    gRoutes.emplace_back(field);
}

int TTypeAhead::KeptKeys() const
{
  return fKeptPresses + fUndecidedPresses + fScanPresses;
}

bool TTypeAhead::IsHolding() const
{
  return fHolding || !fKept.empty() || !fUndecided.empty() || fScanPresses > 0;
}

bool TTypeAhead::IsEnter(const QKeyEvent &event)
{
  return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

bool TTypeAhead::IsTerminator(const QKeyEvent &event)
{
  // Tab with Shift is Backtab: no scanner's suffix.
  const bool tab = event.key() == Qt::Key_Tab && !(event.modifiers() & ~Qt::KeypadModifier);
  return tab || IsEnter(event);
}

QLineEdit *TTypeAhead::Target() const
{
  auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
  if (!edit || !fScope || !fScope->isAncestorOf(edit))
    return nullptr;
  if (!edit->isEnabled() || !edit->isVisible() || edit->isReadOnly())
    return nullptr;
  return edit;
}

QLineEdit *TTypeAhead::ScanTarget() const
{
  Prune(gRoutes);
  for (const QPointer<QLineEdit> &route : gRoutes) {
    if (fScope && fScope->isAncestorOf(route) && route->isEnabled() && route->isVisible() && !route->isReadOnly())
      return route.data();
  }
  return Target();
}

bool TTypeAhead::IsSettled() const
{
  return fScope && TTask::Outstanding() == 0 && TUiQueue::Pending() == 0 && !AnyHoldVisible();
}

bool TTypeAhead::IsReady() const
{
  if (!IsSettled())
    return false;
  const bool scanFirst = !fKept.empty() && fKept.front().Entry;
  return scanFirst ? ScanTarget() != nullptr : Target() != nullptr;
}

bool TTypeAhead::eventFilter(QObject *watched, QEvent *event)
{
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
    return false;
  if (fDelivering || !fScope)
    return false;
  // Only where the key is first delivered: a key that a field ignores (Enter
  // in a QLineEdit) travels on to its parents, and those passes are not new
  // keys.
  QWidget *focus = QApplication::focusWidget();
  if (focus) {
    if (watched != focus)
      return false;
  } else if (!watched->isWidgetType() || !static_cast<QWidget *>(watched)->isWindow()) {
    return false;
  }

  const auto *key = static_cast<QKeyEvent *>(event);
  bool taken = false;
  TUiQueue::Guard([&] { taken = event->type() == QEvent::KeyPress ? KeyPress(*key) : KeyRelease(*key); });
  return taken;
}

bool TTypeAhead::KeyPress(const QKeyEvent &event)
{
  if (fDiscarding) {
    // The rest of a scan that did not fit (or was dropped): gone up to and
    // including its terminator, or up to a pause.
    if (IsTerminator(event)) {
      fDiscarding = false;
      fHoldTimer.stop();
    } else {
      StartDiscardHold();
    }
    Swallow(event);
    return true;
  }

  if (TKeyBurst::IsModifierKey(event.key())) {
    // Shift and Control give no text of their own: they go with the run
    // they belong to (in a scan, their effect is in its keys).
    if (fScanning) {
      Swallow(event);
      return true;
    }
    if (!fUndecided.empty()) {
      fUndecided.emplace_back(event.clone());
      return true;
    }
    return Typed(event);
  }

  const bool terminator = IsTerminator(event);
  // A key without hardware code was made by the program (QTest, an input
  // method): Qt may still stamp it with the time it was sent, so a test's
  // keys would look like a scanner's burst. It is typed, like a key without
  // time stamp.
  const quint64 timestamp = event.nativeScanCode() == 0 ? 0 : event.timestamp();
  const TKeyBurst::TStep step = fBurst.Press(timestamp, event.isAutoRepeat(),
                                             terminator ? TKeyBurst::TKey::Terminator : TKeyBurst::TKey::Character);
  if (step.NewRun)
    EndRun();

  switch (step.Kind) {
  case TKeyBurst::TKind::Undecided:
    if (!HasRoom(KeptKeys() + 1)) {
      Overflow();
      Swallow(event);
      return true;
    }
    fUndecided.emplace_back(event.clone());
    ++fUndecidedPresses;
    StartHold();
    return true;
  case TKeyBurst::TKind::Typed:
    // A short run ended by its terminator, or a key without timing: typed.
    fHoldTimer.stop();
    FlushUndecided();
    return Typed(event);
  case TKeyBurst::TKind::Scanned:
    if (!fScanning)
      BeginScan();
    if (terminator) {
      Swallow(event);
      FinishScan(event.key() == Qt::Key_Tab ? TEntryEnd::Tab : TEntryEnd::Enter);
    } else if (!HasRoom(KeptKeys() + 1)) {
      Overflow();
      Swallow(event);
      return true;
    } else {
      AddScanKey(event);
    }
    StartHold();
    return true;
  }
  return true;
}

bool TTypeAhead::KeyRelease(const QKeyEvent &event)
{
  if (Swallowed(event))
    return true;
  if (!fUndecided.empty()) {
    fUndecided.emplace_back(event.clone());
    return true;
  }
  if (fDiscarding)
    return true;
  return Typed(event);
}

bool TTypeAhead::Typed(const QKeyEvent &event)
{
  const bool press = event.type() == QEvent::KeyPress;
  // The release of a key whose press went through goes after it, so a field
  // always sees both halves of a keystroke.
  if (!press && fKept.empty() && fLivePresses.remove(event.key())) {
    if (IsEnter(event)) {
      fHolding = true;
      ScheduleCheck();
    }
    return false;
  }
  if (!IsHolding() && IsReady()) {
    if (press) {
      fLivePresses.insert(event.key());
    } else if (IsEnter(event)) {
      // The Enter of an entry whose press was typed from the kept keys.
      fHolding = true;
      ScheduleCheck();
    }
    return false;
  }
  Keep(event);
  return true;
}

bool TTypeAhead::HasRoom(int presses)
{
  return presses <= fMaxKeys;
}

void TTypeAhead::Keep(const QKeyEvent &event)
{
  const bool press = event.type() == QEvent::KeyPress;
  if (press && !HasRoom(KeptKeys() + 1)) {
    Overflow();
    Swallow(event);
    return;
  }
  TItem item;
  item.Key.reset(event.clone());
  item.Presses = press ? 1 : 0;
  fKeptPresses += item.Presses;
  fKept.push_back(std::move(item));
  ScheduleCheck();
}

void TTypeAhead::Overflow()
{
  // No room: the entry this key belongs to is dropped whole. What came
  // after the last kept entry (a scan, or typed keys up to their Enter) is
  // the start of that entry; the rest of it follows and is discarded up to
  // its terminator.
  while (!fKept.empty()) {
    const TItem &last = fKept.back();
    if (last.Entry || (last.Key->type() == QEvent::KeyRelease && IsEnter(*last.Key)))
      break;
    fKeptPresses -= last.Presses;
    fKept.pop_back();
  }
  for (const std::unique_ptr<QKeyEvent> &held : fUndecided) {
    if (held->type() == QEvent::KeyPress)
      Swallow(*held);
    else
      Swallowed(*held);
  }
  fUndecided.clear();
  fUndecidedPresses = 0;
  fScan = TEntry();
  fScanText.clear();
  fScanPresses = 0;
  fScanning = false;
  Discard();
  TUiQueue::Post([self = QPointer<TTypeAhead>(this)] {
    if (self && self->fOverflowReport)
      self->fOverflowReport();
  });
}

void TTypeAhead::BeginScan()
{
  // The keys held while the run was undecided were the scan's first.
  fScanning = true;
  fScan = TEntry();
  fScan.Kind = TEntryKind::Scanned;
  fScanText.clear();
  fScanPresses = 0;
  std::vector<std::unique_ptr<QKeyEvent>> held;
  held.swap(fUndecided);
  fUndecidedPresses = 0;
  for (const std::unique_ptr<QKeyEvent> &event : held) {
    if (event->type() == QEvent::KeyRelease) {
      Swallowed(*event);  // its press is in the scan, and so is it
    } else if (TKeyBurst::IsModifierKey(event->key())) {
      Swallow(*event);
    } else {
      AddScanKey(*event);
    }
  }
}

void TTypeAhead::AddScanKey(const QKeyEvent &event)
{
  Swallow(event);
  TEntryKey key = TUsKeymap::KeyOf(event);
  if (TEditBehaviour::IsGroupSeparator(event.key(), event.modifiers(), event.text()))
    fScanText += QChar(0x1D);
  else
    fScanText += ScanCharacters(key.Text);
  fScan.Keys << std::move(key);
  ++fScanPresses;
}

void TTypeAhead::FinishScan(TEntryEnd end)
{
  TEntry entry = std::move(fScan);
  const int presses = fScanPresses + (end == TEntryEnd::None ? 0 : 1);
  fScan = TEntry();
  fScan.Kind = TEntryKind::Scanned;
  fScanPresses = 0;
  QString text = std::move(fScanText);
  fScanText.clear();
  if (entry.Keys.isEmpty())
    return;  // a terminator alone, right behind a scan: no entry

  entry.Kind = TEntryKind::Scanned;
  entry.End = end;
  entry.Text = text;
  if (ReadScansAsUs()) {
    // The scanner's keys as it meant them: read by their place on the US
    // keyboard. Typed keys are never read so.
    if (const std::optional<QString> us = TUsKeymap::Read(entry.Keys))
      entry.Text = ScanCharacters(*us);
  }
  TItem item;
  item.Entry = std::move(entry);
  item.Presses = presses;
  fKeptPresses += presses;
  fKept.push_back(std::move(item));
  ScheduleCheck();
}

void TTypeAhead::EndRun()
{
  // The run before the key that began a new one is over: held keys were
  // typed, a scan without terminator ends here.
  FlushUndecided();
  if (fScanning) {
    if (fScanPresses > 0)
      FinishScan(TEntryEnd::None);
    fScanning = false;
  }
}

void TTypeAhead::FlushUndecided()
{
  if (fUndecided.empty())
    return;
  std::vector<std::unique_ptr<QKeyEvent>> held;
  held.swap(fUndecided);
  fUndecidedPresses = 0;
  for (std::unique_ptr<QKeyEvent> &event : held) {
    TItem item;
    item.Presses = event->type() == QEvent::KeyPress ? 1 : 0;
    item.Key = std::move(event);
    fKeptPresses += item.Presses;
    fKept.push_back(std::move(item));
  }
  ScheduleCheck();
}

void TTypeAhead::StartHold()
{
  fHoldMs = fBurst.HoldMs();
  fHoldExtended = false;
  if (fHoldMs <= 0) {
    fHoldTimer.stop();
    return;
  }
  fHoldClock.start();
  fHoldTimer.start(fHoldMs);
}

void TTypeAhead::Discard()
{
  fDiscarding = true;
  fBurst.Reset();
  StartDiscardHold();
}

void TTypeAhead::StartDiscardHold()
{
  // A pause as long as a scan's ends the discarding too (a scan without
  // terminator).
  fHoldMs = int(TKeyBurst::kScanPauseMs) + TKeyBurst::kReadDelayMs;
  fHoldExtended = false;
  fHoldClock.start();
  fHoldTimer.start(fHoldMs);
}

void TTypeAhead::HoldEnded()
{
  if (!fHoldExtended && fHoldClock.elapsed() > fHoldMs + kLateHoldMs) {
    // The UI thread was busy: keys that came meanwhile may be waiting to be
    // read. They go first.
    fHoldExtended = true;
    fHoldTimer.start(kExtraHoldMs);
    return;
  }
  if (fDiscarding) {
    fDiscarding = false;
    return;
  }
  fBurst.Silence();
  EndRun();
}

void TTypeAhead::Swallow(const QKeyEvent &event)
{
  if (fSwallow.size() >= kMaxSwallowed)
    fSwallow.removeFirst();
  fSwallow.append({event.key(), event.nativeScanCode()});
}

bool TTypeAhead::Swallowed(const QKeyEvent &event)
{
  const QPair<int, quint32> key{event.key(), event.nativeScanCode()};
  const qsizetype index = fSwallow.indexOf(key);
  if (index < 0)
    return false;
  fSwallow.removeAt(index);
  return true;
}

bool TTypeAhead::Enter(const TEntry &entry)
{
  if (!fScope)
    return false;  // no task: nothing takes a scan
  const int presses = static_cast<int>(entry.Text.size()) + 1;
  if (!HasRoom(KeptKeys() + presses)) {
    TUiQueue::Post([self = QPointer<TTypeAhead>(this)] {
      if (self && self->fOverflowReport)
        self->fOverflowReport();
    });
    return false;
  }
  TItem item;
  item.Entry = entry;
  item.Entry->Kind = TEntryKind::Scanned;
  item.Presses = presses;
  fKeptPresses += presses;
  fKept.push_back(std::move(item));
  ScheduleCheck();
  return true;
}

int TTypeAhead::DropKept()
{
  int entries = 0;
  // The release of a key whose press already went to a field stays, so the
  // field sees both halves of that keystroke.
  QSet<int> pressed;
  bool open = false;  // kept keys begun whose Enter has not been released
  std::deque<TItem> stay;
  int stayPresses = 0;
  for (TItem &item : fKept) {
    if (item.Entry) {
      ++entries;
      continue;
    }
    if (item.Key->type() == QEvent::KeyPress) {
      pressed.insert(item.Key->key());
      open = true;
      continue;
    }
    if (!pressed.contains(item.Key->key()) && fLivePresses.contains(item.Key->key())) {
      stayPresses += item.Presses;
      stay.push_back(std::move(item));
      continue;
    }
    if (IsEnter(*item.Key) && open) {
      ++entries;
      open = false;
    }
  }
  // Typed keys kept without their Enter yet, a run still undecided or a scan
  // still arriving: an entry whose rest is still to come.
  const bool partial = open || fUndecidedPresses > 0 || fScanPresses > 0;
  if (partial)
    ++entries;
  for (const std::unique_ptr<QKeyEvent> &held : fUndecided) {
    if (held->type() == QEvent::KeyPress)
      Swallow(*held);
    else
      Swallowed(*held);
  }
  fKept = std::move(stay);
  fKeptPresses = stayPresses;
  fUndecided.clear();
  fUndecidedPresses = 0;
  ForgetRun();
  if (partial)
    Discard();  // the rest of that entry is still coming: it goes too
  if (!fKept.empty())
    ScheduleCheck();
  return entries;
}

void TTypeAhead::ForgetRun()
{
  fScan = TEntry();
  fScanText.clear();
  fScanPresses = 0;
  fScanning = false;
  fHoldTimer.stop();
  fBurst.Reset();
}

int TTypeAhead::DropKeptScans()
{
  int scans = 0;
  for (auto it = fKept.begin(); it != fKept.end();) {
    if (!it->Entry) {
      ++it;
      continue;
    }
    ++scans;
    fKeptPresses -= it->Presses;
    it = fKept.erase(it);
  }
  if (fScanning && fScanPresses > 0) {
    // A scan still arriving goes whole: its rest is dropped as it comes.
    ++scans;
    ForgetRun();
    Discard();
  }
  return scans;
}

void TTypeAhead::Drop()
{
  fKept.clear();
  fKeptPresses = 0;
  fUndecided.clear();
  fUndecidedPresses = 0;
  ForgetRun();
  fHolding = false;
  fDiscarding = false;
  fLivePresses.clear();
  fCheckTimer.stop();
}

void TTypeAhead::ScheduleCheck()
{
  if (!fCheckTimer.isActive())
    fCheckTimer.start();
}

void TTypeAhead::Check()
{
  if (!fScope) {
    Drop();
    return;
  }
  // What the last entry submitted has been handled once everything has
  // settled; the next entry goes when its field can take it.
  if (!IsSettled())
    return;  // look again shortly
  fHolding = false;
  Deliver();
  if (!IsHolding())
    fCheckTimer.stop();
}

void TTypeAhead::Deliver()
{
  // One entry at a time: typed keys go to the focused field one after
  // another, up to and including their Enter, without waiting in between
  // (nothing the keys themselves do may split the entry); a scan goes whole.
  // What the entry submitted is then waited for before the next one goes.
  while (!fKept.empty()) {
    const bool scan = fKept.front().Entry.has_value();
    QLineEdit *target = scan ? ScanTarget() : Target();
    if (!target)
      return;  // the rest when a field can take it
    TItem item = std::move(fKept.front());
    fKept.pop_front();
    fKeptPresses -= item.Presses;
    if (scan) {
      fHolding = true;
      const TFlagGuard delivering(fDelivering);
      TEditBehaviour::Deliver(target, *item.Entry);
      return;
    }
    {
      const TFlagGuard delivering(fDelivering);
      QCoreApplication::sendEvent(target, item.Key.get());
    }
    if (item.Key->type() == QEvent::KeyRelease && IsEnter(*item.Key)) {
      fHolding = true;
      return;
    }
  }
}
