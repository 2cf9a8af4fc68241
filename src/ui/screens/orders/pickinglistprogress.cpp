#include "pickinglistprogress.h"

#include "web/webpickinglist.h"
#include "web/webpickinglistline.h"

#include <atomic>
#include <type_traits>

namespace {

static_assert(std::is_trivially_copyable_v<TCurrency>);
static_assert(alignof(TCurrency) >= std::atomic_ref<TCurrency>::required_alignment);

std::atomic_ref<TCurrency> PickedOf(const TWebPickingListLine &line)
{
  // A load through atomic_ref does not write; the line itself is never const
  // storage (it lives in the picking list's vector).
  return std::atomic_ref<TCurrency>(const_cast<TCurrency &>(line.Picked));
}

}  // namespace

TCurrency TPickingListProgress::Picked(const TWebPickingListLine &line)
{
  return PickedOf(line).load();
}

void TPickingListProgress::AddPicked(TWebPickingListLine &line, TCurrency quantity)
{
  std::atomic_ref<TCurrency> picked = PickedOf(line);
  TCurrency current = picked.load();
  // The checked sum is recomputed from the latest value until no other
  // recording has changed it in between.
  while (!picked.compare_exchange_weak(current, current + quantity)) {
  }
}

bool TPickingListProgress::AllPicked(const TWebPickingList &list)
{
  for (const TWebPickingListLine &line : list.Lines) {
    if (Picked(line) < line.Qty)
      return false;
  }
  return true;
}
