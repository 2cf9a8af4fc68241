#pragma once

#include "shell/entry.h"

#include <QString>

// The one rule for the location fields of the location cards (Locate Stock,
// picking): what an entry there is.
//
//   a scanned product code        -> Product: "That is a product: scan the
//   (a GS1 label naming a product,   location", nothing goes on (a product
//   or 8, 12, 13 or 14 digits with   scanned where a location belongs is
//   a valid GTIN check digit)        the commonest slip on a location card)
//   a text the settings' location -> Invalid: "Invalid Location"
//   mask refuses
//   anything else                 -> Location
//
// Typed entries are never taken for products: a location typed by hand is
// what the user meant. A GS1 label without product (a location's GLN, 414)
// is no product. An empty text is up to the card (Locate Stock asks again,
// picking takes it when there is no mask).
class TLocationEntry final
{
public:
  TLocationEntry() = delete;

  enum class TVerdict { Product, Invalid, Location };

  static const QString kProductWarning;
  static const QString kInvalidWarning;

  // `location` is the field's text (in capitals), `entry` what ended there.
  static TVerdict Read(const TEntry &entry, const QString &location);
  // Whether a scanned text names a product (see above).
  static bool IsProductCode(const QString &scanned);
};
