// The fractional power of the ratio factor.
#pragma once

#include "decimal/scaled.h"

namespace kvpay::detail {

// base^exponent for a base between 1 and 11 and an exponent between 0 and 1,
// as a value at scale kPowerScale. Accurate to a few units of its last
// place, so that rounding it to a few decimals gives the correctly rounded
// exact power unless that lies within about 10^-16 of a rounding boundary.
// Both scales 0 to 18. Any other argument gives {0, kPowerScale}, a value no
// power in the domain has. Deterministic: integer arithmetic only.
inline constexpr int kPowerScale = 18;
Scaled power(Scaled base, Scaled exponent);

}  // namespace kvpay::detail
