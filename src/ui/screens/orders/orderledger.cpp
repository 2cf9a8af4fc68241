#include "orderledger.h"

#include "values/earithmeticerror.h"
#include "web/webpickinglist.h"
#include "web/webpurchaseorder.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace {

// Whether a line has done its Qty. A sum beyond the range has done it exactly
// when it overflowed upwards (only large amounts of one sign overflow).
bool IsDone(const TOrderLedger::TLine &line)
{
  try {
    return line.Before + line.Total >= line.Qty;
  } catch (const EArithmeticError &) {
    return line.Before > TCurrency();
  }
}

TOrderLedger::TLine Figures(const TWebPickingListLine &line)
{
  return {line.PLUCode, line.Qty, TCurrency(), line.Picked};
}

TOrderLedger::TLine Figures(const TWebPurchaseOrderLine &line)
{
  return {line.PLUCode, line.Qty, line.Delivered, line.Delivery};
}

qint32 Key(const TWebPickingListLine &line)
{
  return line.PLUCode;
}

qint32 Key(const TWebPurchaseOrderLine &line)
{
  return line.Count;
}

template <class TLineRecord> int Index(const std::vector<TLineRecord> &lines, const TLineRecord &line)
{
  for (size_t i = 0; i < lines.size(); ++i)
    if (&lines[i] == &line)
      return static_cast<int>(i);
  return -1;
}

}  // namespace

TOrderLedger::TOrderLedger(std::shared_ptr<TWebPickingList> list) : fPickingList(std::move(list))
{
  if (!fPickingList)
    throw std::invalid_argument("TOrderLedger: no picking list");
  for (const TWebPickingListLine &line : fPickingList->Lines)
    fLines.push_back(Figures(line));
}

TOrderLedger::TOrderLedger(std::shared_ptr<TWebPurchaseOrder> order) : fPurchaseOrder(std::move(order))
{
  if (!fPurchaseOrder)
    throw std::invalid_argument("TOrderLedger: no purchase order");
  for (const TWebPurchaseOrderLine &line : fPurchaseOrder->Lines)
    fLines.push_back(Figures(line));
}

TCurrency TOrderLedger::Total(int line) const
{
  const std::lock_guard lock(fLock);
  return fLines.at(static_cast<size_t>(line)).Total;
}

TCurrency TOrderLedger::Add(int line, TCurrency quantity)
{
  const std::lock_guard lock(fLock);
  TLine &entry = fLines.at(static_cast<size_t>(line));
  const TCurrency before = entry.Total;
  entry.Total = before + quantity;
  ++fChanges;
  return before;
}

TCurrency TOrderLedger::Set(int line, TCurrency total)
{
  const std::lock_guard lock(fLock);
  TLine &entry = fLines.at(static_cast<size_t>(line));
  const TCurrency before = entry.Total;
  entry.Total = total;
  ++fChanges;
  return before;
}

TCurrency TOrderLedger::LeftOfProduct(qint32 pluCode) const
{
  const std::lock_guard lock(fLock);
  TCurrency left;
  for (const TLine &line : fLines) {
    if (line.PLUCode != pluCode || IsDone(line))
      continue;
    left += line.Qty - (line.Before + line.Total);
  }
  return left;
}

int TOrderLedger::LinesToGo() const
{
  const std::lock_guard lock(fLock);
  int count = 0;
  for (const TLine &line : fLines)
    count += IsDone(line) ? 0 : 1;
  return count;
}

std::vector<TOrderLedger::TLine> TOrderLedger::Lines() const
{
  const std::lock_guard lock(fLock);
  return fLines;
}

quint64 TOrderLedger::Changes() const
{
  const std::lock_guard lock(fLock);
  return fChanges;
}

qint32 TOrderLedger::OrderNo() const
{
  return fPickingList ? fPickingList->PickNo : fPurchaseOrder->PurchOrdNo;
}

const TWebPickingListLine &TOrderLedger::PickingListLine(int line) const
{
  if (!fPickingList)
    throw std::logic_error("TOrderLedger: not a picking list");
  return fPickingList->Lines.at(static_cast<size_t>(line));
}

const TWebPurchaseOrderLine &TOrderLedger::PurchaseOrderLine(int line) const
{
  if (!fPurchaseOrder)
    throw std::logic_error("TOrderLedger: not a purchase order");
  return fPurchaseOrder->Lines.at(static_cast<size_t>(line));
}

int TOrderLedger::IndexOf(const TWebPickingListLine &line) const
{
  return fPickingList ? Index(fPickingList->Lines, line) : -1;
}

int TOrderLedger::IndexOf(const TWebPurchaseOrderLine &line) const
{
  return fPurchaseOrder ? Index(fPurchaseOrder->Lines, line) : -1;
}

template <class TLineRecord> std::vector<TOrderLedger::TName> TOrderLedger::Names(const std::vector<TLineRecord> &lines)
{
  std::vector<TName> names;
  names.reserve(lines.size());
  std::unordered_map<qint32, int> seen;
  for (const TLineRecord &line : lines)
    names.push_back({Key(line), seen[Key(line)]++});
  return names;
}

template <class TLineRecord, class TCopy>
bool TOrderLedger::RefreshLines(std::vector<TLineRecord> &lines, const std::vector<TLineRecord> &fresh,
                                std::optional<quint64> changesSeen, TCopy copy)
{
  const std::vector<TName> names = Names(lines);
  std::map<std::pair<qint32, int>, size_t> freshLines;
  const std::vector<TName> freshNames = Names(fresh);
  for (size_t j = 0; j < fresh.size(); ++j)
    freshLines.emplace(std::pair(freshNames[j].Key, freshNames[j].Occurrence), j);

  bool same = lines.size() == fresh.size();
  bool changed = false;
  {
    const std::lock_guard lock(fLock);
    // Overtaken by a booking: the ledger's totals are newer than the copy.
    if (changesSeen && *changesSeen != fChanges)
      return false;
    for (size_t i = 0; i < lines.size(); ++i) {
      const auto match = freshLines.find(std::pair(names[i].Key, names[i].Occurrence));
      if (match == freshLines.end()) {
        same = false;
        continue;
      }
      copy(lines[i], fresh[match->second]);
      fLines[i] = Figures(lines[i]);
      changed = true;
    }
  }
  if (changed)
    Refreshed();
  return same;
}

void TOrderLedger::OnRefreshed(QObject *context, std::function<void()> refreshed)
{
  fWatchers.erase(std::remove_if(fWatchers.begin(), fWatchers.end(), [](const auto &w) { return !w.first; }),
                  fWatchers.end());
  fWatchers.emplace_back(context, std::move(refreshed));
}

void TOrderLedger::Refreshed()
{
  // A watcher may add another (a card it opens): call the ones there now.
  const auto watchers = fWatchers;
  for (const auto &[context, refreshed] : watchers)
    if (context && refreshed)
      refreshed();
}

bool TOrderLedger::Refresh(const TWebPickingList &fresh, std::optional<quint64> changesSeen)
{
  if (!fPickingList)
    return false;
  return RefreshLines(fPickingList->Lines, fresh.Lines, changesSeen,
                      [](TWebPickingListLine &line, const TWebPickingListLine &from) {
                        line.Qty = from.Qty;
                        line.Picked = from.Picked;
                      });
}

bool TOrderLedger::Refresh(const TWebPurchaseOrder &fresh, std::optional<quint64> changesSeen)
{
  if (!fPurchaseOrder)
    return false;
  return RefreshLines(fPurchaseOrder->Lines, fresh.Lines, changesSeen,
                      [](TWebPurchaseOrderLine &line, const TWebPurchaseOrderLine &from) {
                        line.PLUCode = from.PLUCode;
                        line.Delivery = from.Delivery;
                        line.Delivered = from.Delivered;
                        line.PackQty = from.PackQty;
                        line.Qty = from.Qty;
                        line.Descr1 = from.Descr1;
                        line.Descr2 = from.Descr2;
                      });
}
