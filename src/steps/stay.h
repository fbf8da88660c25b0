// The stay: the per-day rates, and the stay priced day by day on the per-day
// scale, in one pass or, with a ratio factor, two.
#pragma once

#include <type_traits>

#include "records/call.h"
#include "steps/provider_factors.h"
#include "steps/scaled_days.h"
#include "steps/trace.h"

namespace kvpay::detail {

inline constexpr std::int64_t kScaledDays = kScaledDayCount;  // days priced one by one
inline constexpr int kTailEntry = 22;  // DayScaleTable entry of every later day
// The factors of the per-day scale, in hundredths as the first-day factor.
inline constexpr int kDayFactorScale = result::first_day_factor.decimals;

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
  // Adds an amount already rounded to the cent.
  void add_cents(std::int64_t cents) { sum_ += cents; }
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
// field keeps the zero of the rate set-up until the stay step stores the
// stay total after both passes.
template <class Trace>
std::int64_t stay_pass(Call& c, Trace& trace, int pass, std::int64_t amount, std::int64_t days) {
  RunningSum sum;
  const std::int64_t tail_days = days > kScaledDays ? days - kScaledDays : 0;
  const std::int64_t scaled_days = days > kScaledDays ? kScaledDays : days;
  if constexpr (Trace::enabled) {
    for (int day = 1; day <= scaled_days; ++day) {
      const std::int64_t product = amount * c.day_scale[day];
      sum.add(product);
      trace.step(step_name::day, "",
                 {number(figure_name::pass, pass), number(figure_name::day, day),
                  number(figure_name::factor, c.day_scale[day], kDayFactorScale),
                  number(figure_name::amount, product, DayProduct::scale),
                  figure_as(figure_name::running_sum, payment::stay_payment, sum.kept())});
    }
  } else {
    // The same sum without a turn per day (steps/scaled_days.h); amount is a
    // magnitude, stored as its field keeps it.
    sum.add_cents(scaled_days_amount(amount, c.day_scale[1], static_cast<int>(scaled_days)));
  }
  if (tail_days > 0) {
    const std::int64_t product = amount * c.day_scale[kTailEntry] * tail_days;
    sum.add(product);
    if constexpr (Trace::enabled)
      trace.step(step_name::tail, "every day after the 21st at one factor",
                 {number(figure_name::pass, pass), number(figure_name::days, tail_days),
                  number(figure_name::factor, c.day_scale[kTailEntry], kDayFactorScale),
                  number(figure_name::amount, product, DayProduct::scale),
                  figure_as(figure_name::running_sum, payment::stay_payment, sum.kept())});
  }
  const std::int64_t total = sum.finish(c);
  if constexpr (Trace::enabled)
    trace.step(step_name::pass_total, "",
               {number(figure_name::pass, pass),
                figure_as(figure_name::amount, payment::stay_payment, total)});
  return total;
}

// PaymentRecord.day_rate and stay_payment, from the factors and the
// area-adjusted base rate (area_base). Returns the day count, read
// once, for the outlier step.
template <class Trace>
std::int64_t stay_step(Call& c, Trace& trace) {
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
    ratio_day_rate =
        c.keep_rounded<Amount::digits, Amount::scale>(factors * ratio_factor, "ratio_day_rate")
            .units;
    const std::int64_t increment =
        c.keep_truncated<Amount::digits, Amount::scale>(
             Amount{ratio_day_rate} - Amount{unadjusted_day_rate}, "scaled_amount")
            .units;
    day_rate = ratio_day_rate;
    if constexpr (Trace::enabled)
      trace.step(step_name::day_rates, "the ratio factor's increment is priced in a second pass",
                 {number(figure_name::unadjusted_day_rate, unadjusted_day_rate, Amount::scale),
                  number(figure_name::ratio_day_rate, ratio_day_rate, Amount::scale),
                  number(figure_name::increment, increment, Amount::scale)});
    c.ratio_stay_amount = stay_pass(c, trace, 2, increment, days);
  } else if constexpr (Trace::enabled) {
    trace.step(step_name::day_rates, "ratio factor 1.00: no second pass",
               {number(figure_name::unadjusted_day_rate, unadjusted_day_rate, Amount::scale),
                number(figure_name::ratio_day_rate, 0, Amount::scale),
                number(figure_name::increment, 0, Amount::scale)});
  }
  c.set<payment::day_rate>(day_rate);

  const auto stay_payment =
      c.store_truncated<payment::stay_payment>(Amount{c.stay_amount} + Amount{c.ratio_stay_amount});
  if constexpr (Trace::enabled)
    trace.step(step_name::stay_payment, "",
               {number(figure_name::stay_amount, c.stay_amount, Amount::scale),
                number(figure_name::ratio_stay_amount, c.ratio_stay_amount, Amount::scale),
                figure(payment::stay_payment, stay_payment.units)});
  return days;
}

}  // namespace kvpay::detail
