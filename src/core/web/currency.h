#pragma once

#include <cstdint>

// Money and quantities: a signed 64-bit integer scaled by 10000, so exactly
// four decimal places (12.5 is held as 125000). Never goes through a binary
// floating-point round trip when read from or written to text.
//
// (Skeleton: conversions from and to text, arithmetic and formatting are
// added with the wire records.)
class TCurrency
{
public:
  static constexpr std::int64_t kScale = 10000;

  constexpr TCurrency() = default;
  static constexpr TCurrency FromScaled(std::int64_t scaled) { TCurrency c; c.fScaled = scaled; return c; }
  static constexpr TCurrency FromInt(std::int64_t whole) { return FromScaled(whole * kScale); }

  constexpr std::int64_t Scaled() const { return fScaled; }

  friend constexpr bool operator==(TCurrency a, TCurrency b) = default;
  friend constexpr auto operator<=>(TCurrency a, TCurrency b) = default;

private:
  std::int64_t fScaled = 0;
};
