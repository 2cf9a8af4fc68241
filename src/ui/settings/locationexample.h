#pragma once

#include <QString>

// A location code that a location mask accepts, to show under the mask while
// it is typed: the mask is a regular expression that a valid location must
// contain (unanchored, case-sensitive).
//
// The example is built from the expression's own pieces (literals, classes,
// \d \w, groups, the first alternative, each quantifier's least count) and
// then checked against the expression itself; when that yields nothing a few
// common shapes are tried. The answer is plain text for the hint line.
class TLocationExample final
{
public:
  TLocationExample() = delete;

  // "any location" for an empty mask, "e.g. A01" for one that accepts A01,
  // "not a valid expression: <reason>" for one that does not compile, and
  // "no example found" when neither way finds a code the mask accepts.
  static QString Hint(const QString &mask);
  // A code the mask accepts, or an empty text when none was found (also for
  // an invalid or empty mask).
  static QString Example(const QString &mask);
};
