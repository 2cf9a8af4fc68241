#include "typeahead.h"

#include "events/task.h"
#include "events/uiqueue.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// How often a waiting keystroke looks whether the terminal is ready again.
// Short against a scanner's pace (a key every few milliseconds) and against
// any server's answer.
constexpr int kCheckIntervalMs = 2;

// Widgets that hold the keys while they are visible (questions). UI thread.
std::vector<QPointer<QWidget>> gHolds;

bool AnyHoldVisible()
{
  gHolds.erase(std::remove_if(gHolds.begin(), gHolds.end(), [](const QPointer<QWidget> &w) { return !w; }),
               gHolds.end());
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

}  // namespace

const QString TTypeAhead::kOverflowMessage =
  QStringLiteral("Scans were coming in faster than the server answered; scan the last items again");

TTypeAhead::TTypeAhead(QObject *parent) : QObject(parent)
{
  setObjectName(QStringLiteral("TypeAhead"));
  fCheckTimer.setInterval(kCheckIntervalMs);
  connect(&fCheckTimer, &QTimer::timeout, this, [this] { TUiQueue::Guard([this] { Check(); }); });
  qApp->installEventFilter(this);
}

TTypeAhead::~TTypeAhead()
{
  qApp->removeEventFilter(this);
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

bool TTypeAhead::IsEnter(const QKeyEvent &event)
{
  return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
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

bool TTypeAhead::IsReady() const
{
  return fScope && TTask::Outstanding() == 0 && TUiQueue::Pending() == 0 && !AnyHoldVisible() && Target();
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

  auto *key = static_cast<QKeyEvent *>(event);
  const bool press = event->type() == QEvent::KeyPress;

  if (fDiscarding) {
    // The rest of a scan that did not fit: gone up to and including its Enter.
    if (!press && IsEnter(*key))
      fDiscarding = false;
    return true;
  }

  // The release of a key whose press went through goes after it, so a field
  // always sees both halves of a keystroke.
  if (!press && fKept.empty() && fLivePresses.remove(key->key())) {
    if (IsEnter(*key)) {
      fHolding = true;
      ScheduleCheck();
    }
    return false;
  }

  if (!IsHolding() && IsReady()) {
    if (press) {
      fLivePresses.insert(key->key());
    } else if (IsEnter(*key)) {
      // The Enter of a scan whose press was typed from the kept keys.
      fHolding = true;
      ScheduleCheck();
    }
    return false;
  }

  Keep(*key);
  return true;
}

void TTypeAhead::Keep(const QKeyEvent &event)
{
  const bool press = event.type() == QEvent::KeyPress;
  if (press && fKeptPresses >= fMaxKeys) {
    // No room: the scan this key belongs to is dropped whole. What came
    // after the last kept Enter is the start of that scan.
    while (!fKept.empty() && !(fKept.back()->type() == QEvent::KeyRelease && IsEnter(*fKept.back()))) {
      if (fKept.back()->type() == QEvent::KeyPress)
        --fKeptPresses;
      fKept.pop_back();
    }
    fDiscarding = true;
    TUiQueue::Post([self = QPointer<TTypeAhead>(this)] {
      if (self && self->fOverflowReport)
        self->fOverflowReport();
    });
    return;
  }
  if (press)
    ++fKeptPresses;
  fKept.push_back(std::unique_ptr<QKeyEvent>(event.clone()));
  ScheduleCheck();
}

void TTypeAhead::Drop()
{
  fKept.clear();
  fKeptPresses = 0;
  fHolding = false;
  fDiscarding = false;
  fLivePresses.clear();
  fCheckTimer.stop();
}

int TTypeAhead::DropKept()
{
  int scans = 0;
  bool open = false;  // a run has begun whose Enter has not been released
  QSet<int> pressed;  // keys pressed among the kept ones
  std::deque<std::unique_ptr<QKeyEvent>> stay;
  for (std::unique_ptr<QKeyEvent> &key : fKept) {
    if (key->type() == QEvent::KeyPress) {
      pressed.insert(key->key());
      open = true;
      continue;
    }
    if (!pressed.contains(key->key()) && fLivePresses.contains(key->key())) {
      stay.push_back(std::move(key));
      continue;
    }
    if (IsEnter(*key) && open) {
      ++scans;
      open = false;
    }
  }
  if (open) {
    ++scans;
    fDiscarding = true;
  }
  fKept = std::move(stay);
  fKeptPresses = 0;
  if (!fKept.empty())
    ScheduleCheck();
  return scans;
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
  if (!IsReady())
    return;  // look again shortly
  fHolding = false;
  Deliver();
  if (!IsHolding())
    fCheckTimer.stop();
}

void TTypeAhead::Deliver()
{
  // One scan at a time: its keys go to the focused field one after another,
  // up to and including its Enter, without waiting in between (nothing the
  // keys themselves do may split the scan); the scan's Enter is then waited
  // for before the next scan goes.
  while (!fKept.empty()) {
    QLineEdit *target = Target();
    if (!target)
      return;  // the rest when a field can take it
    std::unique_ptr<QKeyEvent> key = std::move(fKept.front());
    fKept.pop_front();
    if (key->type() == QEvent::KeyPress)
      --fKeptPresses;
    {
      const TFlagGuard delivering(fDelivering);
      QCoreApplication::sendEvent(target, key.get());
    }
    if (key->type() == QEvent::KeyRelease && IsEnter(*key)) {
      fHolding = true;
      return;
    }
  }
}
