#pragma once

#include "booking.h"
#include "scanlabel.h"

#include "events/events.h"
#include "shell/entry.h"
#include "shell/layers.h"
#include "shell/messageform.h"
#include "shell/screen.h"

#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class QLineEdit;
class TBookingRecord;
class TOutcomeLine;
enum class TOutcomeKind;

// When the end of work gives the field the focus back.
enum class TBusyFocus {
  Always,          // Product Lookup: always, so the code is selected again
  WhenStackEmpty,  // screens with follow-on cards: only when nothing is left
                   // on the stack (a card that is shown keeps its focus)
};

// How an empty field answers Enter.
enum class TEmptyFocus {
  Now,      // focus given at once (Product Lookup)
  Delayed,  // DelayedSetFocus (the other scan screens)
};

// Base of the scan screens and of their cards: what each of them shares
// around the event bus, its own stack (`fLayers` over its `SubLayout`), the
// busy overlay (`fBusyForm`), its bookings (TBooking) and the GS1 label of
// its scan (TScanLabel).
//
// The standard handlers. Every form is subscribed (MainAsync, in its
// constructor) to its own busy, not-found and error events, which it handles
// under the sender rule:
// - BusyEvent: ShowBusy with the busy field and focus rule the form set
//   (SetBusyField); a form without one (a card that books) shows the busy
//   overlay and leaves its field and the focus alone.
// - NotFoundEvent: the not-found overlay; when the busy end would not give
//   the busy field the focus back (WhenStackEmpty: the overlay is on the
//   stack), the field gets it here. Then NotFoundShown, for a screen that
//   does more.
// - ErrorEvent: the error overlay with the event's message; a booking of
//   the form in flight adds its warning (TBooking::ErrorText). A request
//   that failed for want of a connection drops the scans the type-ahead
//   kept meanwhile, and the overlay says how many.
// A screen subscribes to the rest of its events itself, with Subscribe.
//
// While the terminal is offline (TConnectionState) nothing that would call
// the server is sent, now or later: SubmitCode, SubmitNumber and Book answer
// at once with the warning "No connection: nothing was sent. Scan again when
// the banner is gone." (and how many kept scans were dropped with it), the
// field keeps its text, selected, and the focus. Lookups and fetches started
// otherwise (a card's next code) are held back by the request runner and
// end in an error like any other.
//
// A subclass, in its constructor (its FormCreate):
//
//   ui->setupUi(this);                          // Designer form with BodyLayout
//   TEditBehaviour::SetKeyboard(ui->CodeEdit, TKeyboardKind::Alphabetic);
//   TEditBehaviour::ForceUpperCase(ui->CodeEdit);
//   TEditBehaviour::Attach(ui->CodeEdit)
//       ->OnEnter(this, &TMyForm::EditSelectAll)
//       ->OnKeyUp(this, &TMyForm::CodeEditKeyUp)
//       ->AsCodeField();
//   CreateLayers(ui->SubLayout);
//   SetBusyField(ui->CodeEdit, TBusyFocus::WhenStackEmpty);
//   fCodeEventSubscription = Subscribe(&TMyForm::CodeEvent);   // MainAsync
//   ...
//   DelayedSetFocus(ui->CodeEdit);
//
// and in its destructor, first thing:
//
//   FormDestroy();   // every subscription ends, the stack object goes
//
// Why the subscriptions end there. Handlers run only as steps of the UI
// queue, and a queued delivery first enters its subscription, which fails
// once it has ended. FormDestroy at the start of the most derived destructor
// ends them while every member of every class of the form is still alive,
// so no handler can run on a form that is partly destroyed, whatever members
// its handlers use. TScanForm's own destructor calls FormDestroy again
// (nothing left to end then); it is the safety net for a subclass without a
// destructor of its own, and is safe too: a destructor runs on the UI thread
// and runs no queued step, so no delivery can come between the end of the
// subclass's destructor and the base's.
//
// The stack is not the owner of what it shows: every overlay and card is
// created with this form as owner (QObject parent), so whatever is still on
// the stack goes with the form. UI thread only.
class TScanForm : public TScreen
{
  Q_OBJECT

public:
  // The form's own stack (null before CreateLayers and after FormDestroy).
  TLayers *Layers() const { return fLayers.get(); }
  // The busy overlay last pushed, while it exists.
  TMessageForm *BusyForm() const { return fBusyForm.data(); }

  // Focus-entry handler of the edit fields: selects the whole text of the
  // field that is its sender.
  void EditSelectAll(QObject *sender);

  // The outcome line of the task this form belongs to: its own (see
  // ShowOutcomes), else that of the nearest owner that shows one; null when
  // none does.
  TOutcomeLine *OutcomeLine() const;
  // The form whose outcome line that is (null when none).
  TScanForm *OutcomeForm() const;
  // The area shown under the code field while the stack is empty (null
  // before ShowOutcomes): the outcome line on top, then whatever the screen
  // adds (the progress of an order).
  QWidget *EmptyArea() const { return fEmptyArea.data(); }
  // The button beside the outcome line that offers to send a booking again
  // (null before ShowOutcomes; hidden unless a check offers it).
  QPushButton *OfferButton() const { return fOfferButton.data(); }

  // On the form that shows the outcomes (TBooking calls it): a booking's
  // outcome, or a new state of its check (TReadBack). An outcome takes the
  // line; a check takes it only while the line still shows that booking or
  // nothing, with the check's sound. Where the check offers to send the
  // booking again, the offer button shows beside the line.
  void ShowBookingOutcome(const std::shared_ptr<TBookingRecord> &record);
  // No outcome on the line (a booking of the task has started).
  void ClearOutcome();
  // Offer button: asks the offer's question, and on Yes books it again.
  void OfferButtonClick();

  // The GS1 label of the scan that led to this form.
  const TScanLabel &ScanLabel() const { return fScanLabel; }

  // A booking of this form is in flight (see Book).
  bool IsBooking() const { return fBooking.InFlight(); }

  // The task is asked to close: the screen on top of this form's stack
  // answers (a quantity card with a total counted and not booked asks
  // first).
  bool QueryClose(const std::function<void()> &close) override;

  // The standard handlers (see above).
  void BusyEvent(const TEventPtr<IBusyEvent> &event);
  void NotFoundEvent(const TEventPtr<INotFoundEvent> &event);
  void ErrorEvent(const TEventPtr<IErrorEvent> &event);

protected:
  explicit TScanForm(QWidget *owner);
  ~TScanForm() override;

  // fLayers := a new stack over the form's SubLayout.
  void CreateLayers(QWidget *subLayout);
  // After CreateLayers, on the form whose code field starts the task's scans:
  // the empty area in the SubLayout, shown exactly while the stack is empty,
  // and the outcome line. The bookings of this form and of its cards report
  // their outcome there. The line stays in view while it has an outcome: at
  // the top of the empty area, large, while the stack is empty; compact
  // above the card or overlay otherwise (the next product's card after a
  // code scanned into a quantity field, a not-found or warning overlay). It
  // goes when the next booking of the task starts, or when a code the worker
  // submits (SubmitCode) leads to a card: the next product shown.
  void ShowOutcomes();
  // Called whenever the stack changes, after the empty area has been shown
  // or hidden; a screen refreshes what it added there.
  virtual void EmptyAreaChanged() {}

  // The field that the busy handling disables while the form's work runs and
  // focuses when it ends (see ShowBusy); none by default.
  void SetBusyField(QWidget *field, TBusyFocus focus);
  // After the standard not-found handling, for a screen that does more.
  virtual void NotFoundShown() {}

  // Subscribe a handler of this form with MainAsync delivery; the form keeps
  // the handle with all its others, and FormDestroy ends them:
  //   fCodeEventSubscription = Subscribe(&TMyForm::CodeEvent);
  template <class T, class C> TEventSubscription Subscribe(void (C::*handler)(const TEventPtr<T> &))
  {
    static_assert(std::is_base_of_v<TScanForm, C>, "a handler of this form");
    return Keep(Bus().Subscribe<T>(TDeliveryMode::MainAsync, static_cast<C *>(this), handler));
  }

  // The start of every form's destructor: WaitFor on every subscription the
  // form made, in the order made (no delivery of them starts any more, and
  // one that is running has finished), then Unsubscribe each; the stack
  // object goes (the forms on it go with their owner). Calling it again does
  // nothing.
  void FormDestroy();

  // Sender rule: the event was posted by (or for) this very form.
  bool IsOwnEvent(const IBaseEvent &event) const { return event.Sender() == this; }
  // The event's sender is one of the forms on this form's stack (a card).
  bool IsFromStack(const IBaseEvent &event) const { return fLayers && fLayers->Contains(event.Sender()); }

  // The entry handed on from a code field (`edit`, whose key handler got
  // it): an empty entry gets the field the focus (now or delayed) and
  // nothing is posted (returns false); otherwise the next scan starts: the
  // task's last outcome goes once a card shows (see ShowOutcomes), the entry
  // is read (TGs1ElementString, from its text as it arrived: a scan's GS
  // separators and the case of a Digital Link as the scanner sent them; a
  // plain code in capitals, as the field shows it) and a TCodeEvent with
  // this form as sender is posted: a plain code unchanged (no trimming; a
  // symbology identifier in front dropped), a GS1 code as its product's
  // GTIN. A GS1 code that names no product or cannot be read posts nothing:
  // its warning is shown (Bad sound) and the field's text selected, so the
  // next scan replaces it.
  bool SubmitCode(QLineEdit *edit, const TEntry &entry, TEmptyFocus emptyFocus);
  // The entry handed on from a number field (a picking list or purchase
  // order number): a whole 32-bit number, sign allowed, leading zeros
  // ignored ("007" is 7). Returns it when it is one and not 0; otherwise
  // nothing, and the field gets the focus back, after the warning `invalid`
  // when the entry is no number. While offline a valid number is refused
  // (see above) and nothing is returned.
  std::optional<qint32> SubmitNumber(QLineEdit *edit, const TEntry &entry, const QString &invalid);
  // A location field's entry, `location` being the field's text: read by the
  // one location rule (TLocationEntry). A location posts a location event
  // (sender this form); a scanned product or a text the location mask
  // refuses gives its warning and the field gets the focus back.
  void SubmitLocation(QLineEdit *edit, const TEntry &entry, const QString &location);

  // Busy handling. If the busy overlay's presence on the stack already equals
  // `value` nothing happens (a second start while it is up, an end while none
  // is up). Otherwise the field is disabled while busy; a start pushes a new
  // TMessageForm::Busy (owner this form) and keeps it in fBusyForm; an end
  // removes it and requests the delayed focus for the field (always, or only
  // when the stack is empty afterwards). Without a field only the overlay
  // comes and goes. Returns whether anything changed.
  bool ShowBusy(bool value, QWidget *field, TBusyFocus focus = TBusyFocus::Always);

  // Bookings: every write of a form to the server starts here (TBooking: one
  // at a time, a record in the shift log, the outcome on the task's outcome
  // line). `field` is the field whose Enter sent the booking; it is
  // read-only until the outcome. Called in the handler of the key press (or
  // touch) that asks for the booking: its time, taken here, goes with the
  // booking, which is sent only while that press is recent and no outage
  // came between (TClient::ExecuteBooking). Returns false, and sends
  // nothing, while a booking of this form is in flight; the key handlers
  // that lead to a booking ask IsBooking() first, so a second Enter never
  // books twice. While offline it is refused (RefuseBookingOffline) and
  // returns false.
  bool Book(QLineEdit *field, TBooking::TRequest request, const QString &nextCode = {});
  // While offline: refuses the booking `field` would send (see above; no
  // record is made, nothing was tried), the task's outcome line says "Not
  // booked: no connection", and returns true. Online: false, nothing done.
  // Book asks it; a card asks it earlier, before it changes anything.
  bool RefuseBookingOffline(QLineEdit *field);

  // A yes/no question on this form's stack (TMessageForm::YesNo, owner this
  // form). The answer removes it, then calls `answer`. Keys and scans that
  // came while it was up wait for the answer (TTypeAhead); on No they are
  // not used: they are dropped, with a warning saying how many, so nothing
  // meant for the question's moment books anything after it.
  TMessageForm *AskYesNo(const QString &question, std::function<void(bool yes)> answer);

  // A scan a card took as the next product (a code scanned into its
  // quantity field): the form whose code field starts the task's scans
  // keeps it as its label (TScanLabel::Adopt), so the card of that product
  // takes its GS1 count.
  void HandOnScan(std::shared_ptr<const TGs1Result> scan);

  // Push an overlay on this form's stack, owner this form. Each plays its own
  // sound (TMessageForm). Returns the overlay.
  TMessageForm *ShowNotFound();
  TMessageForm *ShowError(const QString &message);
  TMessageForm *ShowWarning(const QString &message);
  TMessageForm *ShowInfo(const QString &message);

  std::unique_ptr<TLayers> fLayers;
  QPointer<TMessageForm> fBusyForm;

private:
  TEventSubscription Keep(TEventSubscription subscription);
  void FreeLayers();
  // The outcome line's place: the empty area while the stack is empty, else
  // above the stack's top, compact.
  void PlaceOutcomeBar();
  void ShowRecord(const std::shared_ptr<TBookingRecord> &record);
  // An outcome that belongs to no booking record (a booking refused before
  // it started).
  void ShowOutcomeText(TOutcomeKind kind, const QString &text);
  void UpdateOffer();
  void ShiftLogChanged(const TBookingRecord *record);
  // Drops the scans the window's type-ahead keeps now (TTypeAhead::DropKept)
  // and returns how many; 0 in a window without one.
  int DropKeptScans() const;
  // While offline: refuses what `field` would send (see above) and returns
  // true; online it returns false and does nothing.
  bool RefusedOffline(QLineEdit *field);
  void ShowRefusal(QLineEdit *field, int dropped);

  // Every subscription of the form, in the order made.
  std::vector<TEventSubscription> fSubscriptions;
  TEventSubscription fBusyEventSubscription;
  TEventSubscription fNotFoundEventSubscription;
  TEventSubscription fErrorEventSubscription;
  QPointer<QWidget> fBusyField;
  TBusyFocus fBusyFocus = TBusyFocus::Always;
  TBooking fBooking{this};
  TScanLabel fScanLabel{this};
  QPointer<QWidget> fEmptyArea;
  QPointer<TOutcomeLine> fOutcomeLine;
  QPointer<QWidget> fOutcomeBar;  // the line and the offer button
  QPointer<QPushButton> fOfferButton;
  std::weak_ptr<TBookingRecord> fOutcomeRecord;  // the booking the line shows
  TBookingCheck fShownCheck{};                   // its check as last shown
  bool fClearOutcomeOnCard = false;              // a code was submitted: the next card ends the outcome
  QMetaObject::Connection fShiftLogConnection;
  QPointer<TMessageForm> fRefusal;  // the last "No connection" warning shown
};
