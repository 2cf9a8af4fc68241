#pragma once

#include "values/currency.h"

class TWebPickingList;
class TWebPickingListLine;
class TWebPurchaseOrderLine;

// The running totals of order lines: a picking line's Picked and a purchase
// order line's Delivery.
//
// They are written by booking tasks on pool threads (two bookings of the same
// line may finish at the same time) and read on the UI thread (the cards'
// labels, the all-picked test). Every access goes through here: a read is one
// atomic load, a store one atomic store, and an addition one atomic
// read-modify-write, so a reader never sees a torn value and concurrent
// additions never overwrite each other.
//
// The line itself is kept alive by whoever calls: the cards and their tasks
// hold it through an aliasing std::shared_ptr into the list's event.
class TLineFields final
{
public:
  TLineFields() = delete;

  static TCurrency Picked(const TWebPickingListLine &line);
  // Adds `quantity` (negative lowers it) exactly once. Raises EArithmeticError
  // and leaves Picked unchanged when the sum does not fit.
  static void AddPicked(TWebPickingListLine &line, TCurrency quantity);
  // True when every line has Picked >= Qty; a list without lines counts as
  // fully picked.
  static bool AllPicked(const TWebPickingList &list);

  // The packs booked in this delivery.
  static TCurrency Delivery(const TWebPurchaseOrderLine &line);
  static void SetDelivery(TWebPurchaseOrderLine &line, TCurrency value);
};
