#pragma once

#include "values/currency.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <mutex>
#include <variant>

class TOrderLedger;

// What kind of write a booking is.
enum class TBookingKind {
  LabelRequest,           // Label Printing: labels queued for a product
  PurchaseOrderDelivery,  // a purchase order line's delivered packs
  Pick,                   // a quantity picked against a picking list's line
  NewBarcode,             // a barcode added to a product of a purchase order
  ClearAllLabels,         // Label Printing "Clear All"
  ScannerList,            // Scanner Link: a quantity added to the scanner list
  StockLocation,          // Locate Stock: stock booked into or out of a location
};

// Where a booking stands.
enum class TBookingOutcome {
  Pending,    // sent, or waiting for the request lock; no answer yet
  Booked,     // the server took it
  Refused,    // the server answered without doing it (or it failed otherwise)
  NotSent,    // it never reached the server
  Uncertain,  // sent, and the answer was lost: it may have been booked
};

// What reading back an uncertain booking found (TReadBack).
enum class TBookingCheck {
  None,          // nothing to check: the outcome is known (or still pending)
  NotCheckable,  // the server has no read for it: the sentence says where to check
  Checking,      // the read is under way, or waits for the connection
  Booked,        // the server holds what the booking sent
  NotBooked,     // the server holds what it held before the booking
  Unclear,       // the server's figures fit neither (another terminal changed
                 // them), or the read failed: the sentence says what it shows
};

// One booking of the shift: what was sent, by which task, when, and how it
// ended. A later check of the server (a read-back of an uncertain booking,
// TReadBack) needs nothing else: the figures are the request's own, with the
// totals before it, and the result of that check is kept here too.
//
// Made by TBooking when the booking starts, shared (std::shared_ptr) with the
// pool task that sends it and with the shift log (TShiftLog), so it outlives
// the screen and the card that made it. The figures may be completed by the
// pool task while the request runs (what it reads inside the request lock:
// the direction, the user code, an order's totals); the outcome is reported
// once, on the UI thread. Every accessor is guarded: any thread may read.
class TBookingRecord final : public std::enable_shared_from_this<TBookingRecord>
{
public:
  // The figures of each kind of booking, as sent.
  struct TLabelRequest
  {
    QString UserCode;
    qint32 PLUCode = 0;
    qint32 Count = 0;        // labels
    TCurrency Price;         // 0: no price
    qint32 CountBefore = 0;  // the labels queued before it, as the card showed them
  };
  struct TPurchaseOrderDelivery
  {
    qint32 PurchOrdNo = 0;
    qint32 Line = 0;  // the line's number on the order (its COUNT)
    qint32 PLUCode = 0;
    TCurrency Packs;        // this booking
    TCurrency TotalBefore;  // the line's Delivery total before it
    TCurrency TotalSent;    // the new Delivery total sent
    // The open order's ledger and the line's position in it: a read-back
    // writes the server's total there. Not kept alive by the record.
    std::weak_ptr<TOrderLedger> Ledger;
    int LedgerLine = 0;
  };
  struct TPick
  {
    qint32 PickNo = 0;
    int Line = 0;  // the line's position on the list
    qint32 PLUCode = 0;
    QString Location;
    TCurrency Quantity;
    TCurrency PickedBefore;              // the line's Picked before it
    TCurrency ProductPickedBefore;       // Picked of all lines of the product before it
    std::weak_ptr<TOrderLedger> Ledger;  // the open list's ledger (see above)
  };
  struct TNewBarcode
  {
    QString Barcode;
    qint32 PLUCode = 0;
  };
  struct TClearAllLabels
  {
    QString UserCode;
  };
  struct TScannerList
  {
    QString UserCode;
    qint32 PLUCode = 0;
    TCurrency Quantity;
  };
  struct TStockLocation
  {
    qint32 PLUCode = 0;
    QString Location;
    TCurrency Quantity;  // as sent: negative for stock taken out
  };
  // In the order of TBookingKind.
  using TFigures = std::variant<TLabelRequest, TPurchaseOrderDelivery, TPick, TNewBarcode, TClearAllLabels,
                                TScannerList, TStockLocation>;

  // `task`: the caption of the task screen that booked it.
  TBookingRecord(TFigures figures, const QString &task, const QDateTime &time);

  TBookingKind Kind() const { return fKind; }
  QString Task() const { return fTask; }
  QDateTime Time() const { return fTime; }

  TFigures Figures() const;
  // Changes the figures of kind T (that of the record) under the record's
  // guard, from any thread:
  //   record.UpdateFigures<TBookingRecord::TPick>([&](auto &f) { f.PickedBefore = before; });
  template <class T, class F> void UpdateFigures(F &&change)
  {
    const std::lock_guard lock(fLock);
    change(std::get<T>(fFigures));
  }

  TBookingOutcome Outcome() const;
  // The sentence of the outcome, as the outcome line says it ("Booked 3 ×
  // ...", "Not booked: ...", "May have been booked: ..."); empty while
  // pending.
  QString Sentence() const;
  // The outcome, once (a pending record only), on the UI thread; the shift
  // log hears of it.
  void Report(TBookingOutcome outcome, const QString &sentence);

  // The read-back of an uncertain booking: where it stands and what it
  // found, in a sentence ("Booked (checked with the server)", "Check the
  // scanner list at the back office before booking again", ...). None until
  // a check starts.
  TBookingCheck Check() const;
  QString CheckSentence() const;
  // Sending it again is offered to the worker (a press, never by itself):
  // a delivery found not booked, a Clear All until the next label request.
  bool ResendOffered() const;
  // A new state of the check, on the UI thread; a check that has ended
  // (Booked, NotBooked, Unclear) stays. The shift log hears of it.
  void ReportCheck(TBookingCheck check, const QString &sentence, bool resendOffered = false);
  // The offer goes (taken up, or a later booking made it unsafe), with the
  // check's new sentence; the shift log hears of it.
  void WithdrawOffer(const QString &sentence);

private:
  const TBookingKind fKind;
  const QString fTask;
  const QDateTime fTime;
  mutable std::mutex fLock;
  TFigures fFigures;                                    // guarded by fLock
  TBookingOutcome fOutcome = TBookingOutcome::Pending;  // guarded by fLock
  QString fSentence;                                    // guarded by fLock
  TBookingCheck fCheck = TBookingCheck::None;           // guarded by fLock
  QString fCheckSentence;                               // guarded by fLock
  bool fResendOffered = false;                          // guarded by fLock
};
