// The per-day rate and the stay priced day by day on the per-day scale; the
// payment step that runs the rest of the payment computation.
#pragma once

#include <type_traits>

#include "control/trace.h"
#include "factors/claim_factors.h"
#include "payment/area_adjustment.h"
#include "payment/blend.h"
#include "payment/outlier.h"
#include "payment/provider_factors.h"
#include "records/call.h"

namespace kvpay::detail {

inline constexpr std::int64_t kScaledDays = 21;  // days priced one by one
inline constexpr int kTailEntry = 22;            // DayScaleTable entry of every later day

// Width and decimals of the stay work values (9 digits, 2 decimals).
inline constexpr int kAmountWidth = 9;
inline constexpr int kAmountDecimals = 2;
using Amount = Decimal<kAmountWidth, kAmountDecimals>;

// A day's amount, cents times hundredths: an amount below 10^9 cents (a
// work value of 9 digits) times a factor of three digits, for as many days
// as the day count can hold (the tail). A pass works in 64 bits.
using DayProduct = Decimal<kAmountWidth + 3 + claim::day_count.width, kAmountDecimals + 2>;
static_assert(std::is_same_v<DayProduct::Int, std::int64_t>);

// A stay pass's running sum in cents, kept as PaymentRecord.stay_payment
// keeps it (9 digits, 2 decimals). Each day's product (4 decimals) is added
// rounded to the cent: the sum holds whole cents, so rounding the sum of
// both is the same as rounding the product alone and adding it. The sum
// grows with every day, and keeping the low digits after each addition
// keeps the same digits as keeping them once at the end, so the fit is
// tested once per pass (a loss noted under the field's name).
class RunningSum {
 public:
  void add(std::int64_t product) {
    sum_ += round_to<DayProduct::digits, kAmountDecimals>(DayProduct{product}).units;
  }
  // The sum as the field would hold it now.
  std::int64_t kept() const { return sum_ % kLimit; }
  std::int64_t finish(Call& c) const {
    const bool fits = sum_ < kLimit;
    c.note_fit(fits, payment::stay_payment.name);
    return fits ? sum_ : kept();
  }

 private:
  static constexpr std::int64_t kLimit = kPow10[payment::stay_payment.width];
  std::int64_t sum_ = 0;
};

// Prices `days` days at `amount` (cents): each of the first 21 days at its
// factor, rounded to the cent as it is added to the running sum; the
// remaining days in one product. The running sum is the value that
// PaymentRecord.stay_payment would hold; it is kept as a work value, and the
// field keeps the zero of the rate setup until the payment step stores the
// stay total after both passes.
template <class Trace>
std::int64_t stay_pass(Call& c, Trace& trace, int pass, std::int64_t amount, std::int64_t days) {
  RunningSum sum;
  const std::int64_t tail_days = days > kScaledDays ? days - kScaledDays : 0;
  const std::int64_t scaled_days = days > kScaledDays ? kScaledDays : days;
  // Two days a turn: a short stay takes fewer loop tests.
#pragma GCC unroll 2
  for (int day = 1; day <= scaled_days; ++day) {
    const std::int64_t product = amount * c.day_scale[day];
    sum.add(product);
    if constexpr (Trace::enabled)
      trace.step("day", "",
                 {number("pass", pass), number("day", day), number("factor", c.day_scale[day], 2),
                  number("amount", product, DayProduct::scale),
                  number("running_sum", sum.kept(), 2)});
  }
  if (tail_days > 0) {
    const std::int64_t product = amount * c.day_scale[kTailEntry] * tail_days;
    sum.add(product);
    if constexpr (Trace::enabled)
      trace.step("tail", "every day after the 21st at one factor",
                 {number("pass", pass), number("days", tail_days),
                  number("factor", c.day_scale[kTailEntry], 2),
                  number("amount", product, DayProduct::scale),
                  number("running_sum", sum.kept(), 2)});
  }
  const std::int64_t total = sum.finish(c);
  if constexpr (Trace::enabled)
    trace.step("pass_total", "", {number("pass", pass), number("amount", total, 2)});
  return total;
}

template <class Trace>
void payment_step(Call& c, Trace& trace) {
  area_base(c, trace);

  const auto factors = c.figure<result::secondary_factor>() * c.figure<result::age_factor>() *
                       c.figure<result::group_factor>() * c.figure<result::site_factor>() *
                       c.figure<payment::area_base_rate>();
  const std::int64_t unadjusted_day_rate =
      c.keep_rounded<Amount::digits, Amount::scale>(factors, "unadjusted_day_rate").units;
  // PaymentRecord.day_rate: the ratio day rate when there is one, else this.
  std::int64_t day_rate = unadjusted_day_rate;
  const std::int64_t days = c.units(claim::day_count);
  c.stay_amount = stay_pass(c, trace, 1, unadjusted_day_rate, days);

  std::int64_t ratio_day_rate = 0;
  c.ratio_stay_amount = 0;
  const auto ratio_factor = c.figure<result::ratio_factor>();
  const bool ratio_applies = ratio_factor.units != kNeutralFactor;
  if (ratio_applies) {
    ratio_day_rate = c.keep_rounded<Amount::digits, Amount::scale>(factors * ratio_factor,
                                                                   "ratio_day_rate")
                         .units;
    const std::int64_t increment =
        c.keep_truncated<Amount::digits, Amount::scale>(
             Amount{ratio_day_rate} - Amount{unadjusted_day_rate}, "scaled_amount")
            .units;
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
  c.set<payment::day_rate>(day_rate);

  const auto stay_payment = c.store_truncated<payment::stay_payment>(
      Amount{c.stay_amount} + Amount{c.ratio_stay_amount});
  if constexpr (Trace::enabled)
    trace.step("stay_payment", "",
               {number("stay_amount", c.stay_amount, 2),
                number("ratio_stay_amount", c.ratio_stay_amount, 2),
                number("stay_payment", stay_payment.units, 2)});

  if (outlier_step_runs(c)) {
    outlier_step(c, trace, days);
  } else if constexpr (Trace::enabled) {
    trace.step("outlier", "status code 30 without outlier indicator Y: no outlier step", {});
  }
  totals_and_blend(c, trace);
}

}  // namespace kvpay::detail
