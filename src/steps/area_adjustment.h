// The area adjustment: a standard amount split into a share scaled by the
// area index and a share scaled by the region factor.
#pragma once

#include "records/call.h"
#include "steps/rate_setup.h"
#include "steps/trace.h"

namespace kvpay::detail {

// amount x index_share x area index (with its sign), exact; the caller
// stores it rounded to 5 decimals (the magnitude).
template <int D, int S>
auto index_portion(const Call& c, Decimal<D, S> amount) {
  return amount * c.area_rates.index;
}

// amount x region_share x region_factor, exact.
template <int D, int S>
auto region_portion(const Call& c, Decimal<D, S> amount) {
  return amount * c.area_rates.region;
}

// ResultRecord.area_index: the bytes of the signed area index with the sign
// bit (0x40) of the last byte cleared, i.e. its magnitude. With the region
// factor (rate set-up) and the area index known, the two rates by which
// every amount is split are taken once, as exact products: index_share x
// area index (with its sign), and region_share x region_factor.
template <class Trace>
void area_index_step(Call& c, Trace& trace) {
  c.put(result::area_index, c.text(wage_index::area_index));
  c.result[result::area_index.end() - 1] &= ~0x40;
  c.area_rates.index = kIndexShareValue * c.value<wage_index::area_index>();
  c.area_rates.region = kRegionShareValue * region_factor(c);
  if constexpr (Trace::enabled)
    trace.step(step_name::area_index, "",
               {figure_as(figure_name::wage_index_area_index, wage_index::area_index,
                          c.value<wage_index::area_index>().units),
                figure(result::area_index, c.units(result::area_index))});
}

// The base portions and the area-adjusted base per-day rate
// (PaymentRecord.area_base_rate).
template <class Trace>
void area_base(Call& c, Trace& trace) {
  const auto index =
      c.store_rounded<payment::base_index_portion>(index_portion(c, kStandardDayRateValue));
  const auto region =
      c.store_rounded<payment::base_region_portion>(region_portion(c, kStandardDayRateValue));
  const auto base = c.store_rounded<payment::area_base_rate>(index + region);
  if constexpr (Trace::enabled)
    trace.step(step_name::area_base, "",
               {figure(payment::base_index_portion, index.units),
                figure(payment::base_region_portion, region.units),
                figure(payment::area_base_rate, base.units)});
}

}  // namespace kvpay::detail
