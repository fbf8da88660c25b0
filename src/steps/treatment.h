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
  const auto per_treatment =
      c.rounded_as<payment::treatment_payment>(index_portion(c, rate) + region_portion(c, rate));
  const auto amount = c.store_truncated<payment::treatment_payment>(
      per_treatment * c.value<claim::treatment_count>());
  if constexpr (Trace::enabled)
    trace.step(
        step_name::treatment_payment, "",
        {figure_as(figure_name::per_treatment, payment::treatment_payment, per_treatment.units),
         figure(claim::treatment_count, c.units(claim::treatment_count)),
         figure(payment::treatment_payment, amount.units)});
}

}  // namespace kvpay::detail
