#include "editbehaviour.h"

#include "events/uiqueue.h"
#include "settings/config.h"
#include "uppercasevalidator.h"

#include <QKeyEvent>

namespace {

constexpr QChar kGroupSeparator(0x1D);

// Whether a scan without terminator is submitted by itself in code fields.
// Settings that cannot be read count as the default (Enter).
bool ScannerSendsNoSuffix()
{
  try {
    return Config().ScannerSuffix() == TScannerSuffix::None;
  } catch (...) {
    return false;
  }
}

}  // namespace

TEditBehaviour::TEditBehaviour(QLineEdit *edit) : QObject(edit), fEdit(edit)
{
  setObjectName(QStringLiteral("EditBehaviour"));
  edit->installEventFilter(this);
}

TEditBehaviour *TEditBehaviour::Attach(QLineEdit *edit)
{
  if (!edit)
    return nullptr;
  if (TEditBehaviour *existing = Of(edit))
    return existing;
  return new TEditBehaviour(edit);
}

TEditBehaviour *TEditBehaviour::Of(const QLineEdit *edit)
{
  return edit ? edit->findChild<TEditBehaviour *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TEditBehaviour *TEditBehaviour::OnEnter(TEnterHandler handler)
{
  fOnEnter = std::move(handler);
  return this;
}

TEditBehaviour *TEditBehaviour::OnKeyUp(TKeyUpHandler handler)
{
  fOnKeyUp = std::move(handler);
  return this;
}

TEditBehaviour *TEditBehaviour::AsCodeField()
{
  fUnterminated = TUnterminated::WhenNoSuffix;
  return this;
}

TEditBehaviour *TEditBehaviour::TakeEveryScan()
{
  fUnterminated = TUnterminated::Always;
  return this;
}

bool TEditBehaviour::IsGroupSeparator(int qtKey, Qt::KeyboardModifiers modifiers, const QString &text)
{
  // GS as the key's text (X11 gives it for Ctrl+]), or Ctrl+] with whatever
  // text a platform gives ("]" or none).
  if (text == kGroupSeparator)
    return true;
  return qtKey == Qt::Key_BracketRight && modifiers.testFlag(Qt::ControlModifier) &&
    !modifiers.testFlag(Qt::AltModifier);
}

QString TEditBehaviour::Shown(const QLineEdit *edit, const QString &text)
{
  QString shown = text;
  if (const QValidator *validator = edit->validator()) {
    int position = static_cast<int>(shown.size());
    validator->validate(shown, position);
  }
  return shown;
}

bool TEditBehaviour::Deliver(QLineEdit *edit, const TEntry &entry)
{
  if (!edit)
    return false;
  if (TEditBehaviour *behaviour = Of(edit))
    return behaviour->Take(entry);
  // A field of no scan screen: it only takes the text.
  edit->setText(Shown(edit, entry.Text));
  edit->selectAll();
  return false;
}

bool TEditBehaviour::Take(const TEntry &entry)
{
  // A scan that replaces one still waiting keeps what the field held before
  // that one: the waiting scan was never the field's own text.
  const QString before = fWaiting ? fBefore : fEdit->text();
  fEdit->setText(Shown(fEdit, entry.Text));
  fEdit->selectAll();
  fBefore = before;
  const bool submitted = entry.End != TEntryEnd::None || fUnterminated == TUnterminated::Always ||
    (fUnterminated == TUnterminated::WhenNoSuffix && ScannerSendsNoSuffix());
  if (!submitted || !fOnKeyUp) {
    fWaiting = entry;
    fWaitingShown = fEdit->text();
    return false;
  }
  fWaiting.reset();
  Call(entry);
  return true;
}

void TEditBehaviour::Call(const TEntry &entry)
{
  if (!fOnKeyUp)
    return;
  TKeyUpHandler handler = fOnKeyUp;
  const bool scanned = entry.Kind == TEntryKind::Scanned;
  const QPointer<TEditBehaviour> self(this);
  fInScan = scanned;
  // Code that Qt calls directly: a failure goes to the error report, never
  // into Qt's event loop.
  TUiQueue::Guard([&] { handler(fEdit, entry); });
  if (self)
    fInScan = false;
}

QString TEditBehaviour::TextBefore() const
{
  return fInScan ? fBefore : fEdit->text();
}

bool TEditBehaviour::eventFilter(QObject *watched, QEvent *event)
{
  if (watched != fEdit)
    return false;

  switch (event->type()) {
  case QEvent::FocusIn:
    if (fOnEnter) {
      // After the focus change has been handled completely: a mouse press
      // that gave the focus would otherwise place the cursor and clear a
      // selection made here.
      TUiQueue::Post([self = QPointer<TEditBehaviour>(this)] {
        if (self && self->fOnEnter && self->fEdit->hasFocus()) {
          TEnterHandler handler = self->fOnEnter;
          handler(self->fEdit);
        }
      });
    }
    break;
  case QEvent::KeyPress: {
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    if (IsGroupSeparator(keyEvent->key(), keyEvent->modifiers(), keyEvent->text())) {
      if (!fEdit->isReadOnly())
        fEdit->insert(QString(kGroupSeparator));
      return true;
    }
    break;
  }
  case QEvent::KeyRelease: {
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const bool enter = keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter;
    if (enter && fOnKeyUp && !keyEvent->isAutoRepeat()) {
      // Enter on a scan still waiting in the field, as the scan left it,
      // hands the scan on; otherwise what was typed.
      TEntry entry{fEdit->text()};
      if (fWaiting && fEdit->text() == fWaitingShown) {
        entry = *fWaiting;
        entry.End = TEntryEnd::Enter;
      }
      fWaiting.reset();
      Call(entry);
    }
    break;
  }
  default: break;
  }
  return false;
}

void TEditBehaviour::SelectAll(QObject *sender)
{
  if (auto *edit = qobject_cast<QLineEdit *>(sender))
    edit->selectAll();
}

void TEditBehaviour::SetKeyboard(QLineEdit *edit, TKeyboardKind kind)
{
  Qt::InputMethodHints hints = Qt::ImhNone;
  switch (kind) {
  case TKeyboardKind::Default: break;
  case TKeyboardKind::Alphabetic: hints = Qt::ImhNoPredictiveText | Qt::ImhPreferLatin; break;
  case TKeyboardKind::Url: hints = Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase; break;
  case TKeyboardKind::NumberPad: hints = Qt::ImhDigitsOnly; break;
  case TKeyboardKind::DecimalNumberPad: hints = Qt::ImhFormattedNumbersOnly; break;
  case TKeyboardKind::Password:
    hints = Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    edit->setEchoMode(QLineEdit::Password);
    break;
  }
  // Keep a capitals hint that ForceUpperCase may already have set.
  edit->setInputMethodHints(hints | (edit->inputMethodHints() & Qt::ImhPreferUppercase));
}

void TEditBehaviour::ForceUpperCase(QLineEdit *edit)
{
  edit->setValidator(new TUpperCaseValidator(edit));
  edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhPreferUppercase);
}
