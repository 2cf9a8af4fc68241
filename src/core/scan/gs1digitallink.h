#pragma once

#include "gs1result.h"

#include <QString>

#include <vector>

// Reads a GS1 Digital Link URI into its AIs and values:
//
//   https://id.example.com/some/prefix/01/09506000134352/10/AB%2F12?17=271231&linkType=all
//
// - http or https, any host, any path prefix;
// - the path ends in a primary key and its value (01 GTIN, 00 SSCC, 414 GLN,
//   8004 GIAI, ...), then the key's qualifiers in their order (for a GTIN:
//   22, 10, 21; or 235), each AI followed by its value;
// - the query holds further AIs as AI=value (other parameters are left
//   alone), the fragment is ignored;
// - values are percent-encoded; a GTIN may be written as 8, 12, 13 or 14
//   digits (it becomes 14).
// The values are not checked here: the caller checks them like any other
// element (TGs1AiTable::CheckValue).
class TGs1DigitalLink final
{
public:
  TGs1DigitalLink() = delete;

  enum class TOutcome {
    NotDigitalLink,  // no http(s) URI with a primary key path: a plain code
    Read,            // `elements` holds the path's and the query's AIs
    Fault,           // a Digital Link that cannot be read; `error`/`text` say why
  };

  static TOutcome Read(const QString &uri, std::vector<TGs1Element> &elements, TGs1Error &error, QString &text);
};
