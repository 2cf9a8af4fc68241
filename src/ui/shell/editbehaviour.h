#pragma once

#include "entry.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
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

// What every edit field of the scan screens does besides editing:
//
// - "OnEnter" (focus entry): when the field gains the focus, the handler is
//   called as a step on the UI queue, after the focus change (and a mouse
//   press that caused it) has been handled. With EditSelectAll as handler the
//   whole text is selected and a click does not clear the selection again.
// - "OnKeyUp": an entry ended in the field. The handler gets the field and
//   the entry (TEntry): its text, how it ended and whether it was typed or
//   scanned. It is called
//     - for typed keys, when Enter (Return or the keypad's Enter) is
//       released, auto-repeats excluded: a Typed entry of the field's text
//       ending with Enter. The key is not consumed.
//     - for a scan (Deliver, from the key filter TTypeAhead or a serial
//       scanner): the scan's text replaces the field's text (capitals as the
//       field forces them), then the handler gets the scanned entry as it
//       arrived, ending with Enter, Tab (a scanner's suffix: handled as Enter,
//       the focus stays) or nothing.
//   A scan that ended without terminator (a scanner without suffix) goes to
//   the handler at once only in a code field (AsCodeField) and only with the
//   setting ScannerSuffix None; anywhere else it stays in the field, waiting:
//   the next Enter (or Tab) on the field as the scan left it hands the scan
//   on as scanned. A booking therefore always needs Enter or Tab.
//   While a scan's handler runs (also the waiting scan's), TextBefore() is
//   what the field held before the scan replaced it: a quantity card books
//   that, and takes the scan as the next product.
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
//       ->OnKeyUp(this, &TMyForm::CodeEditKeyUp)     // see TKeyUpMethod
//       ->AsCodeField();
//
// UI thread only.
class TEditBehaviour : public QObject
{
  Q_OBJECT

public:
  using TEnterHandler = std::function<void(QLineEdit *sender)>;
  using TKeyUpHandler = std::function<void(QLineEdit *sender, const TEntry &entry)>;

  // The field's behaviour, created on first use.
  static TEditBehaviour *Attach(QLineEdit *edit);
  // The field's behaviour, or null when it has none.
  static TEditBehaviour *Of(const QLineEdit *edit);

  TEditBehaviour *OnEnter(TEnterHandler handler);
  TEditBehaviour *OnKeyUp(TKeyUpHandler handler);
  // A field that looks a code or number up (product code, picking list or
  // order number, the Scan Test): a scan without terminator is submitted by
  // itself when the scanner is set to send none (ScannerSuffix None).
  TEditBehaviour *AsCodeField();
  // A field that shows every scan as it came (the Scan Test): one without
  // terminator goes to the handler at once, whatever the setting.
  TEditBehaviour *TakeEveryScan();

  // Member-function forms:
  //   void TMyForm::EditSelectAll(QObject *sender);
  //   void TMyForm::CodeEditKeyUp(QObject *sender, const TEntry &entry);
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
  template <class F, class C> TEditBehaviour *OnKeyUp(F *form, void (C::*method)(QObject *sender, const TEntry &entry))
  {
    static_assert(std::is_base_of_v<C, F>, "a method of the form");
    QPointer<F> guard(form);
    return OnKeyUp([guard, method](QLineEdit *sender, const TEntry &entry) {
      if (F *target = guard.data())
        (target->*method)(sender, entry);
    });
  }

  // A scanned entry for the field (see OnKeyUp): the text replaces the
  // field's, then the handler has it (or the field keeps it waiting for
  // Enter). A field without behaviour only takes the text. Returns whether
  // the entry went to a handler (false: waiting, or no handler).
  static bool Deliver(QLineEdit *edit, const TEntry &entry);

  // While a scan's handler runs: the field's text before the scan replaced
  // it. Otherwise the field's text.
  QString TextBefore() const;
  // A scan is waiting in the field for Enter.
  bool HasWaitingScan() const { return fWaiting.has_value(); }

  // The text a field shows for `text`: as its validator makes it (capitals
  // in a field that forces them).
  static QString Shown(const QLineEdit *edit, const QString &text);

  // Select the whole text of the field (the body of every EditSelectAll).
  // Does nothing when sender is not a QLineEdit.
  static void SelectAll(QObject *sender);

  // The on-screen keyboard kind (inputMethodHints). Password also sets the
  // echo mode to Password, so typed characters are not shown.
  static void SetKeyboard(QLineEdit *edit, TKeyboardKind kind);
  // Capitals as typed or scanned, cursor kept (TUpperCaseValidator), and the
  // keyboard hint to prefer capitals.
  static void ForceUpperCase(QLineEdit *edit);

  // Ctrl+] (or a key whose text is GS): the GS1 separator as a keyboard-mode
  // scanner types it. AltGr+] is not Ctrl+].
  static bool IsGroupSeparator(int qtKey, Qt::KeyboardModifiers modifiers, const QString &text);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  explicit TEditBehaviour(QLineEdit *edit);
  bool Take(const TEntry &entry);
  void Call(const TEntry &entry);

  QLineEdit *fEdit;
  TEnterHandler fOnEnter;
  TKeyUpHandler fOnKeyUp;
  // When a scan without terminator goes to the handler.
  enum class TUnterminated { Waits, WhenNoSuffix, Always };
  TUnterminated fUnterminated = TUnterminated::Waits;
  // A scan without terminator, waiting for Enter, and the text it left in
  // the field (typing changes that, and the scan is no longer waiting).
  std::optional<TEntry> fWaiting;
  QString fWaitingShown;
  QString fBefore;       // the field's text before the scan
  bool fInScan = false;  // a scan's handler is running
};
