#pragma once

#include "web/webpickinglistline.h"

#include <QtGlobal>

#include <string_view>
#include <vector>

// A picking list with its lines (found in the reply member "Response" of the
// picking-list fetch). The record owns its lines.
class TWebPickingList
{
public:
  qint32 PickNo = 0;
  std::vector<TWebPickingListLine> Lines;

  static constexpr std::string_view kTypeName = "TWebPickingList";

  template <class Self, class Visitor> static void Fields(Self &self, Visitor &&field)
  {
    field("PICKNO", "PickNo", self.PickNo);
    field("Line", "Lines", self.Lines);
  }
};
