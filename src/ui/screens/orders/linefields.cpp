#include "linefields.h"

#include "web/webpickinglist.h"
#include "web/webpickinglistline.h"
#include "web/webpurchaseorderline.h"

#include <atomic>
#include <type_traits>

namespace {

static_assert(std::is_trivially_copyable_v<TCurrency>);
static_assert(alignof(TCurrency) >= std::atomic_ref<TCurrency>::required_alignment);

std::atomic_ref<TCurrency> Total(const TCurrency &field)
{
  // A load through atomic_ref does not write; a line is never const storage
  // (it lives in its list's vector).
  return std::atomic_ref<TCurrency>(const_cast<TCurrency &>(field));
}

}  // namespace

TCurrency TLineFields::Picked(const TWebPickingListLine &line)
{
  return Total(line.Picked).load();
}

void TLineFields::AddPicked(TWebPickingListLine &line, TCurrency quantity)
{
  std::atomic_ref<TCurrency> picked = Total(line.Picked);
  TCurrency current = picked.load();
  // The checked sum is recomputed from the latest value until no other
  // booking has changed it in between.
  while (!picked.compare_exchange_weak(current, current + quantity)) {
  }
}

bool TLineFields::AllPicked(const TWebPickingList &list)
{
  for (const TWebPickingListLine &line : list.Lines) {
    if (Picked(line) < line.Qty)
      return false;
  }
  return true;
}

TCurrency TLineFields::Delivery(const TWebPurchaseOrderLine &line)
{
  return Total(line.Delivery).load();
}

void TLineFields::SetDelivery(TWebPurchaseOrderLine &line, TCurrency value)
{
  Total(line.Delivery).store(value);
}
