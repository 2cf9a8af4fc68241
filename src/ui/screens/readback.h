#pragma once

#include "booking.h"
#include "bookingrecord.h"

#include "shell/beeper.h"
#include "shell/outcomeline.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Reading back a booking whose answer was lost, so that the terminal itself
// can say whether it was booked, instead of leaving that to a worker who has
// no way to check. One read of what the server holds, never a second write;
// every kind of booking in one table here, not in the screens:
//
//   label request   GET the label request of the user and product: booked
//                   when the count is the one the card showed plus the count
//                   sent (and the price is the one sent, when one was sent);
//                   not booked when it is still the count before.
//   order delivery  GET the order with its lines: the line's Delivery equals
//                   the total sent, booked; the total before, not booked,
//                   and sending it again is offered. The server's total is
//                   written into the open order's ledger either way (the
//                   delivery sends a total, so the next booking on that line
//                   builds on what the server holds).
//   pick            GET the picking list: the Picked of all lines of the
//                   product is the total before plus this pick, booked; the
//                   total before, not booked. The product's lines in the
//                   ledger take the server's figures either way.
//   new barcode     GET the product of the barcode: the line's product,
//                   booked; none, not booked.
//   Clear All       no read needed: clearing twice changes nothing, so
//                   clearing again is offered, until the next label request
//                   (which clearing again would delete).
//   scanner list,   the server has no read for them: the check says where to
//   stock location  look before booking again.
//
// Figures that fit neither case (another terminal changed the same figure
// meanwhile) give Unclear, with what the server shows. The read runs at
// read-back priority (after the worker's own requests) as soon as it can: at
// once, or once the connection is back (TConnectionState::Changed); a read
// that cannot reach the server is tried again that way, a few times at most.
//
// UI thread only, except where a function says otherwise.
class TReadBack final
{
public:
  TReadBack() = delete;

  // Reads at most this often for one booking (the first one included).
  static constexpr int kMaxReads = 3;

  // Called on the UI thread after each new state of a check.
  using TChanged = std::function<void()>;

  // Starts the check of a booking whose outcome is Uncertain: the record
  // gets each new state of it (TBookingRecord::ReportCheck), and `changed`
  // is called after each. The check holds the record until it ends.
  static void Start(std::shared_ptr<TBookingRecord> record, TChanged changed);

  // Sending a booking again, where the check offers it (ResendOffered): a
  // button that asks a question before anything is sent.
  struct TOffer
  {
    QString Button;    // "Send Again", "Clear All Again"
    QString Question;  // "Clear All Labels?"
    QString Taken;     // the check's sentence once it has been sent again
    TBooking::TRequest Request;
  };
  static std::optional<TOffer> Offer(const TBookingRecord &record);

  // A booking has just started (TBooking): a later label request ends the
  // offer of every Clear All before it, a later booking of the same order
  // line the offer of a delivery.
  static void BookingStarted(const TBookingRecord &record);

  // What a booking sent, in words ("3 labels of PLU 101"): for the places
  // that show a booking without its screen (the shift's list, the menu).
  static QString What(const TBookingRecord &record);

  // How an outcome line shows a record now: its check once one has started,
  // else its outcome.
  struct TLineText
  {
    TOutcomeKind Kind = TOutcomeKind::Uncertain;
    QString Text;
  };
  static TLineText LineText(const TBookingRecord &record);
  // The sound of a check's result, if it has one (Booked: Good, NotBooked:
  // Bad, Unclear: Notify).
  static std::optional<TBeepType> Sound(TBookingCheck check);

  // Checks waiting for the connection to come back (for tests).
  static int Waiting();
};
