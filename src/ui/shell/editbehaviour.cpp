#include "editbehaviour.h"

#include "events/uiqueue.h"
#include "uppercasevalidator.h"

#include <QKeyEvent>

namespace {

constexpr QChar kGroupSeparator(0x1D);

// GS as the key's text (X11 gives it for Ctrl+]), or Ctrl+] with whatever
// text a platform gives ("]" or none). AltGr+] is not Ctrl+].
bool IsGroupSeparator(const QKeyEvent &event)
{
  if (event.text() == kGroupSeparator)
    return true;
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  return event.key() == Qt::Key_BracketRight && modifiers.testFlag(Qt::ControlModifier) &&
    !modifiers.testFlag(Qt::AltModifier);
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
  if (auto *existing = edit->findChild<TEditBehaviour *>(QString(), Qt::FindDirectChildrenOnly))
    return existing;
  return new TEditBehaviour(edit);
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

quint16 TEditBehaviour::VirtualKey(int qtKey)
{
  if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter)
    return vkReturn;
  // Letters, digits and the other Latin-1 keys carry their character code,
  // which is also their virtual key code for letters and digits.
  if (qtKey > 0 && qtKey <= 0xFF)
    return static_cast<quint16>(qtKey);
  return 0;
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
    if (IsGroupSeparator(*keyEvent)) {
      if (!fEdit->isReadOnly())
        fEdit->insert(QString(kGroupSeparator));
      return true;
    }
    break;
  }
  case QEvent::KeyRelease: {
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    if (fOnKeyUp && !keyEvent->isAutoRepeat()) {
      quint16 key = VirtualKey(keyEvent->key());
      QChar keyChar = keyEvent->text().isEmpty() ? QChar() : keyEvent->text().at(0);
      Qt::KeyboardModifiers shift = keyEvent->modifiers();
      TKeyUpHandler handler = fOnKeyUp;
      // Code that Qt calls directly: a failure goes to the error report,
      // never into Qt's event loop.
      TUiQueue::Guard([&] { handler(fEdit, key, keyChar, shift); });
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
