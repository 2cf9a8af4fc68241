#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include <functional>
#include <type_traits>

// The on-screen keyboard a field asks for (QLineEdit::inputMethodHints).
enum class TKeyboardKind {
  Default,           // whatever the system offers
  Alphabetic,        // letters and digits, no word prediction (codes, names)
  Url,               // web address characters
  NumberPad,         // whole numbers: Qt::ImhDigitsOnly
  DecimalNumberPad,  // numbers with the regional decimal separator:
                     // Qt::ImhFormattedNumbersOnly
  Password,          // hidden, never predicted or remembered
};

// Virtual key code of Enter as key-up handlers receive it (Return and the
// keypad's Enter both give it).
inline constexpr quint16 vkReturn = 13;

// What every edit field of the scan screens does besides editing:
//
// - "OnEnter" (focus entry): when the field gains the focus, the handler is
//   called as a step on the UI queue, after the focus change (and a mouse
//   press that caused it) has been handled. With EditSelectAll as handler the
//   whole text is selected and a click does not clear the selection again.
// - "OnKeyUp": a key released in the field (auto-repeats excluded) calls the
//   handler at once with the field, the virtual key code (vkReturn for
//   Return/Enter, the Qt key for letters and digits, 0 for other keys), the
//   key's character and the modifiers. The key is not consumed.
//
// - The GS1 separator: a scanner in keyboard mode sends FNC1 as GS (0x1D),
//   typed as Ctrl+]. A line edit drops control characters; the behaviour
//   inserts it into the field instead (also when TTypeAhead replays it).
//
// The behaviour is an event filter that lives as a child of its field, one per
// field. Handlers bound to a member function of a form are guarded: they are
// skipped once the form is gone.
//
// Typical set-up in a form's constructor:
//
//   TEditBehaviour::SetKeyboard(ui->CodeEdit, TKeyboardKind::Alphabetic);
//   TEditBehaviour::ForceUpperCase(ui->CodeEdit);
//   TEditBehaviour::Attach(ui->CodeEdit)
//       ->OnEnter(this, &TMyForm::EditSelectAll)     // void (QObject *sender)
//       ->OnKeyUp(this, &TMyForm::CodeEditKeyUp);     // see TKeyUpMethod
//
// UI thread only.
class TEditBehaviour : public QObject
{
  Q_OBJECT

public:
  using TEnterHandler = std::function<void(QLineEdit *sender)>;
  using TKeyUpHandler =
    std::function<void(QLineEdit *sender, quint16 &key, QChar &keyChar, Qt::KeyboardModifiers shift)>;

  // The field's behaviour, created on first use.
  static TEditBehaviour *Attach(QLineEdit *edit);

  TEditBehaviour *OnEnter(TEnterHandler handler);
  TEditBehaviour *OnKeyUp(TKeyUpHandler handler);

  // Member-function forms:
  //   void TMyForm::EditSelectAll(QObject *sender);
  //   void TMyForm::CodeEditKeyUp(QObject *sender, quint16 &key, QChar &keyChar,
  //                               Qt::KeyboardModifiers shift);
  // (The method may belong to a base class of the form, e.g.
  // TScanForm::EditSelectAll.)
  template <class F, class C> TEditBehaviour *OnEnter(F *form, void (C::*method)(QObject *sender))
  {
    static_assert(std::is_base_of_v<C, F>, "a method of the form");
    QPointer<F> guard(form);
    return OnEnter([guard, method](QLineEdit *sender) {
      if (F *target = guard.data())
        (target->*method)(sender);
    });
  }
  template <class F, class C>
  TEditBehaviour *OnKeyUp(F *form,
                          void (C::*method)(QObject *sender, quint16 &key, QChar &keyChar, Qt::KeyboardModifiers shift))
  {
    static_assert(std::is_base_of_v<C, F>, "a method of the form");
    QPointer<F> guard(form);
    return OnKeyUp([guard, method](QLineEdit *sender, quint16 &key, QChar &keyChar, Qt::KeyboardModifiers shift) {
      if (F *target = guard.data())
        (target->*method)(sender, key, keyChar, shift);
    });
  }

  // Select the whole text of the field (the body of every EditSelectAll).
  // Does nothing when sender is not a QLineEdit.
  static void SelectAll(QObject *sender);

  // The on-screen keyboard kind (inputMethodHints). Password also sets the
  // echo mode to Password, so typed characters are not shown.
  static void SetKeyboard(QLineEdit *edit, TKeyboardKind kind);
  // Capitals as typed or scanned, cursor kept (TUpperCaseValidator), and the
  // keyboard hint to prefer capitals.
  static void ForceUpperCase(QLineEdit *edit);

  // The virtual key code reported for a Qt key (vkReturn for Return/Enter).
  static quint16 VirtualKey(int qtKey);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  explicit TEditBehaviour(QLineEdit *edit);

  QLineEdit *fEdit;
  TEnterHandler fOnEnter;
  TKeyUpHandler fOnKeyUp;
};
