// The area adjustment: a standard amount split into a share scaled by the
// area index and a share scaled by the region factor.
#pragma once

#include "control/trace.h"
#include "payment/rate_constants.h"
#include "records/call.h"

namespace kvpay::detail {

// The signed area index of the claim's area, 4 decimals.
inline Scaled signed_area_index(const Call& c) { return c.value(wage_index::area_index); }

// The two rates by which every amount is split, exact products taken once
// per call when the region factor and the area index are known: index_share
// x area index (with its sign), and region_share x region_factor. Each
// keeps the scale of its product.
inline constexpr int kIndexRateScale =
    result::index_share.decimals + wage_index::area_index.decimals;
inline constexpr int kRegionRateScale =
    result::region_share.decimals + result::region_factor.decimals;
inline void set_area_rates(Call& c) {
  constexpr Scaled index_share{units_of(kIndexShare), result::index_share.decimals};
  constexpr Scaled region_share{units_of(kRegionShare), result::region_share.decimals};
  c.index_rate = (index_share * signed_area_index(c)).units;
  c.region_rate = (region_share * region_factor(c)).units;
}

// amount x index_share x area index (with its sign), exact at 11 decimals;
// the caller stores it rounded to 5 decimals (the magnitude).
inline Scaled index_portion(const Call& c, Scaled amount) {
  return amount * Scaled{c.index_rate, kIndexRateScale};
}

// amount x region_share x region_factor, exact at 10 decimals.
inline Scaled region_portion(const Call& c, Scaled amount) {
  return amount * Scaled{c.region_rate, kRegionRateScale};
}

// ResultRecord.area_index: the bytes of the signed area index with the sign
// bit (0x40) of the last byte cleared, i.e. its magnitude.
template <class Trace>
void area_index_copy(Call& c, Trace& trace) {
  c.put(result::area_index, c.text(wage_index::area_index));
  c.result[result::area_index.end() - 1] &= ~0x40;
  if constexpr (Trace::enabled)
    trace.step("area_index", "",
               {number("wage_index_area_index", signed_area_index(c).units, 4),
                number("area_index", c.units(result::area_index), 4)});
}

// The base portions and the area-adjusted base per-day rate.
template <class Trace>
void area_base(Call& c, Trace& trace) {
  const Scaled day_rate = c.figure<payment::standard_day_rate>();
  const Scaled index = c.store_rounded<payment::base_index_portion>(index_portion(c, day_rate));
  const Scaled region = c.store_rounded<payment::base_region_portion>(region_portion(c, day_rate));
  const Scaled base = c.store_rounded<payment::area_base_rate>(index + region);
  if constexpr (Trace::enabled)
    trace.step("area_base", "",
               {number("base_index_portion", static_cast<long long>(index.units), 5),
                number("base_region_portion", static_cast<long long>(region.units), 5),
                number("area_base_rate", static_cast<long long>(base.units), 2)});
}

}  // namespace kvpay::detail
