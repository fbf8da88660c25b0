// The numbers a claim's calculation reads without an edit having tested
// them must be digits; a claim with a non-digit byte in one is rejected
// ("59") rather than priced from an unspecified value.
#pragma once

#include "records/call.h"
#include "steps/outlier.h"
#include "steps/rate_setup.h"

namespace kvpay::detail {

// The first field that this claim's calculation would read and that holds a
// non-digit byte, or nullptr when all are readable.
inline const Field* unreadable_field(const Call& c) {
  auto bad = [&](const Field& f) { return !kvpay::detail::is_numeric(c.record_of(f), f); };
  if (bad(claim::treatment_count)) return &claim::treatment_count;
  if (bad(wage_index::area_index)) return &wage_index::area_index;
  if (uses_provider_region_factor(c) && bad(provider::region_factor))
    return &provider::region_factor;
  if (outlier_step_runs(c)) {
    if (bad(claim::charges)) return &claim::charges;
    if (bad(provider::cost_ratio)) return &provider::cost_ratio;
  }
  const char blend = c.text(provider::blend_indicator)[0];
  if (blend >= '1' && blend <= '3' && bad(provider::facility_rate)) return &provider::facility_rate;
  return nullptr;
}

}  // namespace kvpay::detail
