#pragma once

#include "events/codeevent.h"
#include "events/eventbus.h"
#include "shell/layers.h"
#include "shell/messageform.h"
#include "shell/screen.h"

#include <QPointer>

#include <atomic>

#include <functional>
#include <memory>
#include <type_traits>

class IWebMobileClient;
class QLineEdit;
class TOutcomeLine;
struct TGs1Result;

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

// Base of the scan screens and of the cards that keep a stack of their own:
// what each of them repeats around the event bus, its own stack (`fLayers`
// over its `SubLayout`) and the busy overlay (`fBusyForm`).
//
// A subclass, in its constructor (its FormCreate):
//
//   ui->setupUi(this);                          // Designer form with BodyLayout
//   TEditBehaviour::SetKeyboard(ui->CodeEdit, TKeyboardKind::Alphabetic);
//   TEditBehaviour::ForceUpperCase(ui->CodeEdit);
//   TEditBehaviour::Attach(ui->CodeEdit)
//       ->OnEnter(this, &TMyForm::EditSelectAll)
//       ->OnKeyUp(this, &TMyForm::CodeEditKeyUp);
//   CreateLayers(ui->SubLayout);
//   fCodeEventSubscription = Subscribe(&TMyForm::CodeEvent);   // MainAsync
//   ...
//   DelayedSetFocus(ui->CodeEdit);
//
// and in its destructor (its FormDestroy), first thing:
//
//   EndSubscriptions({&fCodeEventSubscription, ...});   // subscriptions.h
//   FreeLayers();
//
// Handlers then read like the pattern:
//
//   void TMyForm::BusyEvent(const TEventPtr<IBusyEvent> &event) {
//     if (!IsOwnEvent(*event)) return;                    // Sender rule
//     ShowBusy(event->Value(), ui->CodeEdit);              // busy handling
//   }
//   void TMyForm::NotFoundEvent(...) { if (IsOwnEvent(*event)) ShowNotFound(); }
//   void TMyForm::ErrorEvent(...)    { if (IsOwnEvent(*event)) ShowError(event->Value()); }
//
// The stack is not the owner of what it shows: every overlay and card is
// created with this form as owner (QObject parent), so whatever is still on
// the stack goes with the form. UI thread only.
class TScanForm : public TScreen
{
  Q_OBJECT

public:
  // The form's own stack (null before CreateLayers and after FreeLayers).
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
  // The area shown under the code field while the stack is empty (null
  // before ShowOutcomes): the outcome line on top, then whatever the screen
  // adds (the progress of an order).
  QWidget *EmptyArea() const { return fEmptyArea.data(); }

protected:
  explicit TScanForm(QWidget *owner);
  ~TScanForm() override;

  // fLayers := a new stack over the form's SubLayout.
  void CreateLayers(QWidget *subLayout);
  // Free the stack object only (the forms on it go with their owner).
  void FreeLayers();
  // After CreateLayers, on the form whose code field starts the task's scans:
  // the empty area (with the outcome line) in the SubLayout, shown exactly
  // while the stack is empty. The bookings of this form and of its cards
  // report their outcome there, and the next code submitted clears it.
  void ShowOutcomes();
  // Called whenever the stack changes, after the empty area has been shown
  // or hidden; a screen refreshes what it added there.
  virtual void EmptyAreaChanged() {}

  // Subscribe a handler of this form with MainAsync delivery:
  //   fCodeEventSubscription = Subscribe(&TMyForm::CodeEvent);
  template <class T, class C> TEventSubscription Subscribe(void (C::*handler)(const TEventPtr<T> &))
  {
    static_assert(std::is_base_of_v<TScanForm, C>, "a handler of this form");
    return Bus().Subscribe<T>(TDeliveryMode::MainAsync, static_cast<C *>(this), handler);
  }
  // The same for a handler taking the event by value or through a lambda:
  //   Subscribe<IBusyEvent>([this](const TEventPtr<IBusyEvent> &e) { ... });
  template <class T> TEventSubscription Subscribe(std::function<void(const TEventPtr<T> &)> handler)
  {
    return Bus().Subscribe<T>(TDeliveryMode::MainAsync, std::move(handler));
  }

  // Sender rule: the event was posted by (or for) this very form.
  bool IsOwnEvent(const IBaseEvent &event) const { return event.Sender() == this; }
  // The event's sender is one of the forms on this form's stack (a card).
  bool IsFromStack(const IBaseEvent &event) const { return fLayers && fLayers->Contains(event.Sender()); }

  // Enter in a code field: an empty field gets the focus (now or delayed)
  // and nothing is posted (returns false); otherwise the next scan starts:
  // the task's last outcome goes, the scan is read (TGs1ElementString) and a
  // TCodeEvent with this form as sender is posted: a plain code unchanged (no
  // trimming; a symbology identifier in front dropped), a GS1 code as its
  // product's GTIN. A GS1 code that names no product or cannot be read posts
  // nothing: its warning is shown (Bad sound) and the field's text selected,
  // so the next scan replaces it.
  bool SubmitCode(QLineEdit *edit, TEmptyFocus emptyFocus);

  // The GS1 label of the last scan that led here: this form's own, or, for
  // a card, that of the nearest form below it on the way to its screen that
  // took a scan. Null when that scan was a plain code. A form keeps its
  // label until a code event other than its own for the same product
  // arrives (another scan, or a code scanned into a card's quantity field).
  std::shared_ptr<const TGs1Result> ScanLabel() const;
  // A card's quantity field takes the label's count (37, else 30) and a
  // price field its price (392n), in the regional format, with the text
  // selected so Enter books it and a typed number replaces it. Nothing
  // happens without a label or without that value.
  void FillCount(QLineEdit *edit) const;
  void FillPrice(QLineEdit *edit) const;

  // Busy handling. If the busy overlay's presence on the stack already equals
  // `value` nothing happens (a second start while it is up, an end while none
  // is up). Otherwise the field is disabled while busy; a start pushes a new
  // TMessageForm::Busy (owner this form) and keeps it in fBusyForm; an end
  // removes it and requests the delayed focus for the field (always, or only
  // when the stack is empty afterwards). Returns whether anything changed.
  bool ShowBusy(bool value, QWidget *field, TBusyFocus focus = TBusyFocus::Always);

  // Bookings: every write of a form to the server starts here. The write
  // runs inside the request lock as a recording (TScanWorker::Record: busy
  // on, busy off, then a TCodeEvent with `nextCode` when it is not empty,
  // else a TFinishedEvent; a failure whose answer was lost says that it may
  // have been booked). `field` is the field whose Enter sent the booking.
  //
  // The outcome goes to the task's outcome line (OutcomeLine): after success
  // the sentence `done` returns, called on the UI thread once the follow-up
  // has been handled (so it may read totals the write updated); after a
  // failure "Not booked: <message>", or, when the answer was lost, "May have
  // been booked: check before booking again".
  //
  // One booking of a form at a time: from here until its outcome (its
  // follow-up has been handled, or its error is shown) IsBooking() is true,
  // Book refuses another one (returns false, nothing is sent) and the field
  // is read-only. It keeps the focus, so nothing typed meanwhile lands in
  // another field; the key handlers that lead to a booking ask IsBooking()
  // first, so a second Enter never books twice.
  using TDoneText = std::function<QString()>;
  bool Book(QLineEdit *field, std::function<void(IWebMobileClient &)> write, TDoneText done,
            const QString &nextCode = {});
  bool IsBooking() const { return fBooking->InFlight; }
  // The busy handling of a card's own bookings: the busy overlay on the
  // card's stack while the request runs. The focus stays in the booking's
  // field; the outcome decides where it goes next.
  bool ShowBookingBusy(bool value) { return ShowBusy(value, nullptr); }

  // Push an overlay on this form's stack, owner this form. Each plays its own
  // sound (TMessageForm). Returns the overlay.
  TMessageForm *ShowNotFound();
  // Also the end of a failed booking of this form: the booking is over, and
  // the field that sent it gets the focus back with its whole text selected,
  // so the next scan replaces the entry instead of being appended to it.
  TMessageForm *ShowError(const QString &message);
  TMessageForm *ShowWarning(const QString &message);
  TMessageForm *ShowInfo(const QString &message);

  std::unique_ptr<TLayers> fLayers;
  QPointer<TMessageForm> fBusyForm;

private:
  // The booking of this form in flight, if any. Shared with the step that
  // ends it after its follow-up (a UI queue step, which may run after the
  // form has gone); read and written on the UI thread only.
  struct TBooking
  {
    bool InFlight = false;
    QPointer<QLineEdit> Field;
    QPointer<TOutcomeLine> Outcome;
    TDoneText Done;
    // Set by the pool task when the answer was lost; read after its error
    // event, which the bus hands over.
    std::shared_ptr<std::atomic<bool>> Uncertain;

    void End();
    void Succeeded();
    void Failed(const QString &message);
  };
  std::shared_ptr<TBooking> fBooking = std::make_shared<TBooking>();
  QPointer<QWidget> fEmptyArea;
  QPointer<TOutcomeLine> fOutcomeLine;

  // The last scan of this form (see ScanLabel): whether there was one, and
  // its GS1 label if it had one.
  bool fScanned = false;
  std::shared_ptr<const TGs1Result> fScanLabel;
  TEventSubscription fScanLabelCodeEventSubscription;
  void ScanLabelCodeEvent(const TEventPtr<ICodeEvent> &event);
};
