// The provider factors: ratio factor and site factor.
#pragma once

#include "factors/ratio_factor.h"
#include "records/call.h"
#include "steps/trace.h"

namespace kvpay::detail {

// Factors of 2 decimals, in hundredths.
inline constexpr std::int64_t kNeutralFactor = 100;    // 1.00
inline constexpr std::int64_t kBlankSiteFactor = 117;  // 1.17

// ResultRecord.ratio_factor: (1 + facility ratio) ^ 0.5150 rounded to 2
// decimals when the facility ratio is all digits, else 1.00.
template <class Trace>
void ratio_factor_step(Call& c, Trace& trace) {
  const Field& ratio = provider::facility_ratio;
  if (!kvpay::detail::is_numeric(c.record_of(ratio), ratio)) {
    c.set<result::ratio_factor>(kNeutralFactor);
    if constexpr (Trace::enabled)
      trace.step(step_name::ratio_factor, "facility ratio not numeric: neutral factor",
                 {field_text(c, ratio), figure(result::ratio_factor, kNeutralFactor)});
    return;
  }
  const std::int64_t facility_ratio = c.units(ratio);
  c.set<result::ratio_factor>(ratio_factor_lookup(facility_ratio));
  if constexpr (Trace::enabled)
    trace.step(step_name::ratio_factor, "(1 + facility ratio) ^ 0.5150",
               {figure(ratio, facility_ratio),
                number(figure_name::base, kPow10[ratio.decimals] + facility_ratio, ratio.decimals),
                figure<result::ratio_factor>(c)});
}

// ResultRecord.site_factor: 1.17 for a site code of three blanks, else 1.00.
template <class Trace>
void site_factor_step(Call& c, Trace& trace) {
  const bool blank = c.equals(provider::site_code, "   ");
  c.set<result::site_factor>(blank ? kBlankSiteFactor : kNeutralFactor);
  if constexpr (Trace::enabled)
    trace.step(step_name::site_factor, blank ? "site code blank" : "site code given",
               {field_text(c, provider::site_code), figure<result::site_factor>(c)});
}

}  // namespace kvpay::detail
