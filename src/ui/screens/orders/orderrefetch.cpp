/*
 * Runs one order request at a time in the background and brings its result back to the UI thread.
 * Coming online calls Fetch(), whose request fills a shared TFetched; the completion then posts
 * Fetched(), which ends the fetch and hands any order to the ledger.
 */
#include "orderrefetch.h"

#include "orderledger.h"

#include "events/connectionstate.h"
#include "events/task.h"
#include "events/uiqueue.h"
#include "web/iwebmobileclient.h"
#include "web/webpickinglist.h"
#include "web/webpurchaseorder.h"

#include <QPointer>

// What the request brought: the order (or nothing, when it failed or the
// server no longer has it) and the ledger's Changes() right after it came.
struct TOrderRefetch::TFetched
{
  std::unique_ptr<TWebPickingList> PickingList;
  std::unique_ptr<TWebPurchaseOrder> PurchaseOrder;
  quint64 Changes = 0;
};

TOrderRefetch::TOrderRefetch(QObject *owner, std::shared_ptr<TOrderLedger> ledger)
  : QObject(owner)
  , fLedger(std::move(ledger))
{
  connect(&TConnectionState::Instance(), &TConnectionState::Changed, this, [this](bool online) {
    if (online)
      TUiQueue::Guard([this] { Fetch(); });
  });
}

void TOrderRefetch::Fetch()
{
  if (fFetching)
    return;
  fFetching = true;
  auto fetched = std::make_shared<TFetched>();
  // Captured in place of this, so the request still has a live ledger if the form goes meanwhile.
  const std::shared_ptr<TOrderLedger> ledger = fLedger;
  const qint32 orderNo = ledger->OrderNo();
  const bool pickingList = ledger->IsPickingList();
  try {
    TTask::RunBackground(
      TRequestPriority::Background,
      [fetched, ledger, orderNo, pickingList](IWebMobileClient &client) {
        if (pickingList)
          fetched->PickingList = client.GetPickingList(orderNo);
        else
          fetched->PurchaseOrder = client.GetPurchaseOrder(orderNo);
        // Still inside the request lock: no booking has come between.
        fetched->Changes = ledger->Changes();
      },
      [fetched, self = QPointer<TOrderRefetch>(this)](const std::exception_ptr &) {
        // The exception is not looked at: a failed Get call leaves both pointers null. self is
        // tested when the posted call runs, as the object may be gone by then.
        TUiQueue::Post([fetched, self] {
          if (self)
            self->Fetched(*fetched);
        });
      });
  } catch (...) {
    // Without this reset, a throw while starting would make every later Fetch() return at once.
    fFetching = false;
    throw;
  }
}

void TOrderRefetch::Fetched(const TFetched &fetched)
{
  // Cleared first, so an empty result or a throwing Refresh still allows the next fetch.
  fFetching = false;
  if (fetched.PickingList)
    fLedger->Refresh(*fetched.PickingList, fetched.Changes);
  else if (fetched.PurchaseOrder)
    fLedger->Refresh(*fetched.PurchaseOrder, fetched.Changes);
}
