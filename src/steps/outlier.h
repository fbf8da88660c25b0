// The outlier payment for stays whose estimated cost reaches the threshold.
#pragma once

#include "kvpay/kvpay.h"
#include "records/call.h"
#include "steps/area_adjustment.h"
#include "steps/trace.h"

namespace kvpay::detail {

// A stay of 12 days has 9 days paid at 0.8 of the excess per day and 3 days at 0.6.
inline constexpr std::int64_t kFirstTierDays = 9;
inline constexpr Decimal<1, 1> kFirstTierShare{8};   // 0.8
inline constexpr Decimal<1, 1> kSecondTierShare{6};  // 0.6

// The outlier step runs unless the status code is "30" without outlier
// indicator 'Y'.
inline bool outlier_step_runs(const Call& c) {
  return !c.equals(claim::status_code, "30") || c.equals(claim::outlier_indicator, "Y");
}

// When the outlier step runs (outlier_step_runs), writes the outlier figures
// for a stay of `days` days and sets ReturnCode to "02" when an outlier
// payment above zero is made, "00" otherwise.
template <class Trace>
void outlier_step(Call& c, Trace& trace, std::int64_t days) {
  // Leaving here keeps the return code already in the record and the outlier figures as the rate
  // set-up cleared them, so the totals add a zero outlier.
  if (!outlier_step_runs(c)) {
    if constexpr (Trace::enabled)
      trace.step(step_name::outlier, "status code 30 without outlier indicator Y: no outlier step",
                 {});
    return;
  }
  constexpr auto fixed = kOutlierFixedAmountValue;
  const auto index = c.store_rounded<payment::threshold_index_portion>(index_portion(c, fixed));
  const auto region = c.store_rounded<payment::threshold_region_portion>(region_portion(c, fixed));
  // The stay, treatment, site and ratio figures must be stored by now, and the blend must not have
  // run yet, as it overwrites the payments with their shares. With portions summing to 6200.00,
  // factors 1.17 and 1.00, a stay of 5000.00 and treatment of 256.20, the threshold is 7254.00 +
  // 5256.20 = 12510.20.
  const auto threshold = c.store_rounded<payment::outlier_threshold>(
      (index + region) * c.figure<result::site_factor>() * c.figure<result::ratio_factor>() +
      c.figure<payment::stay_payment>() + c.figure<payment::treatment_payment>());
  const auto cost = c.store_rounded<payment::estimated_cost>(c.value<claim::charges>() *
                                                             c.value<provider::cost_ratio>());
  // Set in advance, then turned back below when the cost misses the threshold or the payment comes
  // to zero.
  c.put(result::return_code, KVPAY_RC_OUTLIER);

  std::int64_t first_tier_days = 0;
  std::int64_t second_tier_days = 0;
  // Units are compared directly, which needs both fields to have the same decimals. Equality
  // counts as reaching, but leaves nothing over and so ends with a zero payment.
  const bool reaches = cost.units >= threshold.units;
  if (!reaches) {
    c.put(result::return_code, KVPAY_RC_CALCULATED);
    c.set<payment::outlier_payment>(0);
  } else {
    const auto over = c.store_truncated<payment::cost_over_threshold>(cost - threshold);
    // A stay of zero days skips the division; the payment then comes to zero through its zero
    // first-tier days.
    if (days != 0) {
      const Stored per_day =
          divide_rounded<payment::excess_per_day.width, payment::excess_per_day.decimals>(over,
                                                                                          days);
      c.note_fit(!per_day.lost, payment::excess_per_day.name);
      c.set<payment::excess_per_day>(per_day.units);
    }
    if (days > kFirstTierDays) {
      second_tier_days = days - kFirstTierDays;
      first_tier_days = kFirstTierDays;
    } else {
      first_tier_days = days;
    }
    const auto per_day = c.figure<payment::excess_per_day>();
    // The first tier as the field holds it, then the second tier added.
    auto outlier = c.rounded_as<payment::outlier_payment>(
        Decimal<digits_of(kFirstTierDays), 0>{first_tier_days} * per_day * kFirstTierShare);
    // The first tier is already rounded when the second is added, and merging the two roundings
    // can change the result. If the fields hold cents, 0.02 a day over 10 days gives 0.144, kept
    // as 0.14, then 0.152, kept as 0.15; a single rounding of 0.156 would give 0.16.
    if (days > kFirstTierDays)
      outlier = c.rounded_as<payment::outlier_payment>(
          outlier + FieldValue<claim::day_count>{second_tier_days} * per_day * kSecondTierShare);
    c.set<payment::outlier_payment>(outlier.units);
    if (outlier.units == 0) c.put(result::return_code, KVPAY_RC_CALCULATED);
  }

  if constexpr (Trace::enabled)
    trace.step(
        step_name::outlier,
        reaches ? "estimated cost reaches the threshold"
                : "estimated cost below the threshold: no outlier payment",
        {figure<payment::threshold_index_portion>(c), figure<payment::threshold_region_portion>(c),
         figure<payment::outlier_threshold>(c), figure<payment::estimated_cost>(c),
         figure<payment::cost_over_threshold>(c), figure<payment::excess_per_day>(c),
         number(figure_name::first_tier_days, first_tier_days),
         number(figure_name::second_tier_days, second_tier_days),
         figure<payment::outlier_payment>(c)});
}

}  // namespace kvpay::detail
