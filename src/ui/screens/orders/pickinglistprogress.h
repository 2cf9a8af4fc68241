#pragma once

#include "web/currency.h"

class TWebPickingList;
class TWebPickingListLine;

// The picked quantities of a picking list's lines.
//
// A line's Picked is written by recording tasks on pool threads (two
// recordings of the same line may finish at the same time) and read on the UI
// thread (the location card's labels, the all-picked test). Every access goes
// through here: reads are atomic loads, and an addition is one atomic
// read-modify-write, so concurrent recordings never overwrite each other's
// quantity.
class TPickingListProgress final
{
public:
  TPickingListProgress() = delete;

  static TCurrency Picked(const TWebPickingListLine &line);

  // Adds `quantity` (negative lowers it) exactly once. Raises EArithmeticError
  // and leaves Picked unchanged when the sum does not fit.
  static void AddPicked(TWebPickingListLine &line, TCurrency quantity);

  // True when every line has Picked >= Qty; a list without lines counts as
  // fully picked.
  static bool AllPicked(const TWebPickingList &list);
};
