#pragma once

#include <QString>

// The Scan Test of the Configuration screen: how a shop checks a scanner's
// set-up (symbology identifiers, the GS separator, the keyboard layout)
// without booking anything. Describes one scan, a line each:
//
//   Received: ]C10105012345678900⟨GS⟩...   (control characters made visible)
//   Symbology: GS1-128 (]C1)
//   (01) GTIN: 05012345678900              (each element; dates also as read)
//   Sent: 5012345678900                    (or "Not Sent: <the warning>")
//
// The scan is read exactly as the scan screens read it (TGs1ElementString
// with today's date), so "Sent" is what they would send.
class TScanTest final
{
public:
  TScanTest() = delete;

  static QString Describe(const QString &scanned);
};
