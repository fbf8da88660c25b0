// The per-day rate and the stay priced day by day on the per-day scale; the
// payment step that runs the rest of the payment computation.
#pragma once

#include "control/trace.h"
#include "factors/claim_factors.h"
#include "payment/area_adjustment.h"
#include "payment/blend.h"
#include "payment/outlier.h"
#include "records/call.h"

namespace kvpay::detail {

inline constexpr std::int64_t kScaledDays = 21;  // days priced one by one
inline constexpr int kTailEntry = 22;            // DayScaleTable entry of every later day

// Width and decimals of the stay work values (9 digits, 2 decimals).
inline constexpr int kAmountWidth = 9;
inline constexpr int kAmountDecimals = 2;

// The per-day scale factor of entry k, in hundredths.
inline Scaled day_factor(const Call& c, int k) { return {c.day_scale[k], 2}; }

// The running sum of a stay pass after adding `product`: rounded to the
// cent and kept as PaymentRecord.stay_payment keeps it (9 digits, 2
// decimals), a loss of digits noted under that field's name.
inline std::int64_t add_to_running_sum(Call& c, std::int64_t sum, Scaled product) {
  const Field& f = payment::stay_payment;
  return static_cast<std::int64_t>(c.rounded_as(f, Scaled{sum, f.decimals} + product).units);
}

// Prices `days` days at `amount` (cents): each of the first 21 days at its
// factor, rounded to the cent as it is added to the running sum; the
// remaining days in one product. The running sum is the value that
// PaymentRecord.stay_payment would hold; it is kept as a work value, and the
// field keeps the zero of the rate setup until the payment step stores the
// stay total after both passes.
template <class Trace>
std::int64_t stay_pass(Call& c, Trace& trace, int pass, std::int64_t amount, std::int64_t days) {
  const Scaled a{amount, kAmountDecimals};
  std::int64_t sum = 0;
  const std::int64_t tail_days = days > kScaledDays ? days - kScaledDays : 0;
  const std::int64_t scaled_days = days > kScaledDays ? kScaledDays : days;
  for (int day = 1; day <= scaled_days; ++day) {
    const Scaled product = a * day_factor(c, day);
    sum = add_to_running_sum(c, sum, product);
    if constexpr (Trace::enabled)
      trace.step("day", "",
                 {number("pass", pass), number("day", day),
                  number("factor", static_cast<long long>(day_factor(c, day).units), 2),
                  number("amount", static_cast<long long>(product.units), product.scale),
                  number("running_sum", sum, 2)});
  }
  if (tail_days > 0) {
    const Scaled product = a * day_factor(c, kTailEntry) * Scaled{tail_days, 0};
    sum = add_to_running_sum(c, sum, product);
    if constexpr (Trace::enabled)
      trace.step("tail", "every day after the 21st at one factor",
                 {number("pass", pass), number("days", tail_days),
                  number("factor", static_cast<long long>(day_factor(c, kTailEntry).units), 2),
                  number("amount", static_cast<long long>(product.units), product.scale),
                  number("running_sum", sum, 2)});
  }
  if constexpr (Trace::enabled)
    trace.step("pass_total", "", {number("pass", pass), number("amount", sum, 2)});
  return sum;
}

template <class Trace>
void payment_step(Call& c, Trace& trace) {
  area_base(c, trace);

  const Scaled factors = c.value(result::secondary_factor) * c.value(result::age_factor) *
                         c.value(result::group_factor) * c.value(result::site_factor) *
                         c.value(payment::area_base_rate);
  const std::int64_t unadjusted_day_rate =
      c.keep_rounded(factors, kAmountWidth, kAmountDecimals, "unadjusted_day_rate");
  // PaymentRecord.day_rate: the ratio day rate when there is one, else this.
  std::int64_t day_rate = unadjusted_day_rate;
  const std::int64_t days = c.units(claim::day_count);
  c.stay_amount = stay_pass(c, trace, 1, unadjusted_day_rate, days);

  std::int64_t ratio_day_rate = 0;
  c.ratio_stay_amount = 0;
  const bool ratio_applies = !c.equals(result::ratio_factor, "100");
  if (ratio_applies) {
    ratio_day_rate = c.keep_rounded(factors * c.value(result::ratio_factor), kAmountWidth,
                                    kAmountDecimals, "ratio_day_rate");
    const std::int64_t increment =
        c.keep_truncated(Scaled{ratio_day_rate - unadjusted_day_rate, kAmountDecimals},
                         kAmountWidth, kAmountDecimals, "scaled_amount");
    day_rate = ratio_day_rate;
    if constexpr (Trace::enabled)
      trace.step("day_rates", "the ratio factor's increment is priced in a second pass",
                 {number("unadjusted_day_rate", unadjusted_day_rate, 2),
                  number("ratio_day_rate", ratio_day_rate, 2), number("increment", increment, 2)});
    c.ratio_stay_amount = stay_pass(c, trace, 2, increment, days);
  } else if constexpr (Trace::enabled) {
    trace.step("day_rates", "ratio factor 1.00: no second pass",
               {number("unadjusted_day_rate", unadjusted_day_rate, 2),
                number("ratio_day_rate", 0, 2), number("increment", 0, 2)});
  }
  c.put_digits(payment::day_rate, day_rate);

  c.store_truncated(payment::stay_payment,
                    Scaled{c.stay_amount, kAmountDecimals} + Scaled{c.ratio_stay_amount, kAmountDecimals});
  if constexpr (Trace::enabled)
    trace.step("stay_payment", "",
               {number("stay_amount", c.stay_amount, 2),
                number("ratio_stay_amount", c.ratio_stay_amount, 2),
                number("stay_payment", c.units(payment::stay_payment), 2)});

  if (outlier_step_runs(c)) {
    outlier_step(c, trace);
  } else if constexpr (Trace::enabled) {
    trace.step("outlier", "status code 30 without outlier indicator Y: no outlier step", {});
  }
  totals_and_blend(c, trace);
}

}  // namespace kvpay::detail
