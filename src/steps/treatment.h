// The treatment amount.
#pragma once

#include "records/call.h"
#include "steps/area_adjustment.h"
#include "steps/rate_setup.h"
#include "steps/trace.h"

namespace kvpay::detail {

// PaymentRecord.treatment_payment: the area-adjusted treatment rate, rounded
// once from the exact signed sum of both shares, times the treatment count.
template <class Trace>
void treatment_step(Call& c, Trace& trace) {
  constexpr auto rate = kStandardTreatmentRateValue;
  // The per-treatment amount as the field holds it on the way to the product.
  const auto per_treatment = c.rounded_as<payment::treatment_payment>(index_portion(c, rate) +
                                                                      region_portion(c, rate));
  const auto amount = c.store_truncated<payment::treatment_payment>(
      per_treatment * c.value<claim::treatment_count>());
  if constexpr (Trace::enabled)
    trace.step("treatment_payment", "",
               {number("per_treatment", per_treatment.units, 2),
                number("treatment_count", c.units(claim::treatment_count)),
                number("treatment_payment", amount.units, 2)});
}

}  // namespace kvpay::detail
