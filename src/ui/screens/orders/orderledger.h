#pragma once

#include "values/currency.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class TWebPickingList;
class TWebPickingListLine;
class TWebPurchaseOrder;
class TWebPurchaseOrderLine;

// One open order (a picking list or a purchase order) and the running totals
// of its lines: a picking line's Picked, a purchase order line's Delivery.
//
// Why it exists: a booking forms a line's new total inside the request lock
// (TClient::Execute), on a pool thread, so that two bookings of one line
// never send or keep a total that misses the other; and the UI thread reads
// the same totals (the cards' labels, the progress list, the all-picked
// test). The totals therefore live here, behind one mutex: pool tasks change
// them inside the request lock (Add, Set), everyone else reads them through
// the guarded calls below. Nothing else writes a total, and pool tasks touch
// nothing of the order but these calls.
//
// Lines are named by their position on the order (0 to LineCount() - 1).
// What a line has done is its total plus what came before (for a purchase
// order the packs Delivered earlier; nothing for a picking list).
//
// Ownership: the ledger keeps the order (the event that delivered it, through
// an aliasing pointer) alive; the screens, their cards and the bookings in
// flight share the ledger (std::shared_ptr), so a booking that ends after the
// screens have gone still writes to a live ledger. The order's records are
// for the UI thread (PickingListLine, PurchaseOrderLine, Refresh), and so
// are its watchers (OnRefreshed).
class TOrderLedger final
{
public:
  // One line's figures as the ledger keeps them.
  struct TLine
  {
    qint32 PLUCode = 0;
    TCurrency Qty;     // to pick, or ordered (packs)
    TCurrency Before;  // delivered earlier (purchase order); 0 for a pick
    TCurrency Total;   // Picked, or this delivery's Delivery
  };

  explicit TOrderLedger(std::shared_ptr<TWebPickingList> list);
  explicit TOrderLedger(std::shared_ptr<TWebPurchaseOrder> order);
  TOrderLedger(const TOrderLedger &) = delete;
  TOrderLedger &operator=(const TOrderLedger &) = delete;

  int LineCount() const { return static_cast<int>(fLines.size()); }

  // Guarded; any thread.
  // The total of a line.
  TCurrency Total(int line) const;
  // Adds `quantity` (negative lowers it) exactly once and returns the total
  // before. Raises EArithmeticError and leaves the total unchanged when the
  // sum does not fit.
  TCurrency Add(int line, TCurrency quantity);
  // Replaces the total (what the server now holds) and returns the one
  // before.
  TCurrency Set(int line, TCurrency total);
  // What is left of a product across all its lines: the sum over every line
  // with that PLU code of what the line still lacks (Qty - done, a line done
  // beyond its Qty counting 0). Raises EArithmeticError when it does not fit.
  TCurrency LeftOfProduct(qint32 pluCode) const;
  // How many lines have done less than their Qty.
  int LinesToGo() const;
  // Every line has done at least its Qty; an order without lines counts as
  // done.
  bool AllPicked() const { return LinesToGo() == 0; }
  // Every line's figures at one moment.
  std::vector<TLine> Lines() const;
  // How many times a total has been changed (Add, Set) since the ledger was
  // made. A fetch of the order reads it inside the request lock, right after
  // the order came: a booking of the order sent after the fetch changes it
  // before the fetch reaches the UI thread.
  quint64 Changes() const;

  // UI thread.
  // The order's number (PickNo or PurchOrdNo), and which kind it is.
  qint32 OrderNo() const;
  bool IsPickingList() const { return fPickingList != nullptr; }
  // The record of a line; only for the kind of order the ledger holds.
  const TWebPickingListLine &PickingListLine(int line) const;
  const TWebPurchaseOrderLine &PurchaseOrderLine(int line) const;
  // The position of a line record of this order; -1 for any other line.
  int IndexOf(const TWebPickingListLine &line) const;
  int IndexOf(const TWebPurchaseOrderLine &line) const;

  // A freshly fetched copy of the same order: its figures go into the line
  // records and the totals in place, so every card keeps pointing at its
  // line. Lines are matched by what names them on the server (a picking
  // line by its PLU code, a purchase order line by its number; the n-th line
  // of the same name to the n-th), not by position. Returns false when the
  // two do not have the same lines (a line left unmatched keeps its figures,
  // a new line is not added) or the order is of the other kind; the totals
  // then matched are updated all the same.
  //
  // With `changesSeen` (Changes() as the fetch read it), a copy that a
  // booking has overtaken since is older than the ledger: nothing changes
  // and the result is false. After a change the watchers are called.
  bool Refresh(const TWebPickingList &fresh, std::optional<quint64> changesSeen = std::nullopt);
  bool Refresh(const TWebPurchaseOrder &fresh, std::optional<quint64> changesSeen = std::nullopt);

  // A form that shows figures of the order (`context`, a card or screen)
  // hears of every Refresh that changed them and shows them again;
  // `refreshed` is dropped with `context`.
  void OnRefreshed(QObject *context, std::function<void()> refreshed);

private:
  // What a line is called on the server, and which of the lines so called.
  struct TName
  {
    qint32 Key = 0;
    int Occurrence = 0;
  };
  template <class TLineRecord> static std::vector<TName> Names(const std::vector<TLineRecord> &lines);
  template <class TLineRecord, class TCopy>
  bool RefreshLines(std::vector<TLineRecord> &lines, const std::vector<TLineRecord> &fresh,
                    std::optional<quint64> changesSeen, TCopy copy);
  void Refreshed();

  std::shared_ptr<TWebPickingList> fPickingList;      // one of the two
  std::shared_ptr<TWebPurchaseOrder> fPurchaseOrder;  // is set
  mutable std::mutex fLock;
  std::vector<TLine> fLines;  // guarded by fLock (its size never changes)
  quint64 fChanges = 0;       // guarded by fLock
  // UI thread only.
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> fWatchers;
};
