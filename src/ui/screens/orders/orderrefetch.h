#pragma once

#include <QObject>

#include <memory>

class TOrderLedger;
class TWebPickingList;
class TWebPurchaseOrder;

// Fetches the open order (the picking list or purchase order a ledger
// holds) again when the terminal comes back online after an outage, once,
// and puts its figures into the ledger in place (TOrderLedger::Refresh): the
// line records the cards point into, the totals, and through the ledger's
// watchers the cards' figures and the progress list. What was booked in the
// meantime elsewhere, or by a booking of this terminal whose answer was lost
// in the outage, shows then.
//
// A background request (TRequestPriority::Background, with the short
// limits): nobody waits for it, so the type-ahead never holds the worker's
// keys for it, the worker's own requests go first and wait for it at most
// those few seconds. It is not retried: it is the end of the next outage
// that fetches again. A fetch that a booking of the order overtook (sent
// after it, answered before it reached the UI thread) is older than the
// ledger and is dropped.
//
// Owned by the form that shows the order (its QObject parent); UI thread
// only. The request itself shares the ledger and never touches this object.
class TOrderRefetch final : public QObject
{
  Q_OBJECT

public:
  TOrderRefetch(QObject *owner, std::shared_ptr<TOrderLedger> ledger);

  // Starts the fetch now (what coming back online does); nothing while one
  // is on its way.
  void Fetch();
  bool IsFetching() const { return fFetching; }

private:
  struct TFetched;
  void Fetched(const TFetched &fetched);

  std::shared_ptr<TOrderLedger> fLedger;
  bool fFetching = false;
};
