#pragma once

#include "scan/entry.h"
#include "settings/config.h"

#include <QString>

// The Scan Test of the Configuration screen: how a shop checks a scanner's
// set-up (symbology identifiers, the GS separator, the keyboard layout, the
// suffix, Caps Lock) without booking anything. Describes one scan, a line
// each:
//
//   Received: ]C10105012345678900⟨GS⟩...   (control characters made visible)
//   Input: Scanned, ends with Enter        (or Typed; Tab; "serial port")
//   Symbology: GS1-128 (]C1)
//   (01) GTIN: 05012345678900              (each element; dates also as read)
//   Sent: 5012345678900                    (or "Not Sent: <the warning>")
// and, when they apply:
//   On A US Keyboard: ]C1...               (the keys read through the US layout
//   Set Scanner Keyboard To US If That Is The Code     when that differs)
//   Caps Lock Is On: Turn It Off            (letters come in the wrong case)
//
// The scan is read exactly as the scan screens read it (TGs1ElementString
// with today's date), so "Sent" is what they would send; with Scanner
// Keyboard US a scanned entry is read through the US layout first, as the
// scan screens do (typed keys never are).
class TScanTest final
{
public:
  TScanTest() = delete;

  // A text without keys (what a field holds).
  static QString Describe(const QString &scanned);
  // An entry with its keys, under the Scanner Keyboard setting `keyboard`.
  static QString Describe(const TEntry &entry, TScannerKeyboard keyboard);
};
