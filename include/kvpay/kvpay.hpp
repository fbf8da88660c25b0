// kvpay C++ API: the same routine as KVPAY042, with an optional observer that
// sees every step of the calculation.
//
// Example:
//     struct Print : kvpay::Observer {
//       void on_step(const kvpay::TraceStep& s) override { std::cout << s.step << '\n'; }
//     } print;
//     kvpay::price(claim, result, payment, provider, wage_index, &print);
#ifndef KVPAY_KVPAY_HPP
#define KVPAY_KVPAY_HPP

#include <cstddef>
#include <span>
#include <string_view>

#include "kvpay/kvpay.h"

namespace kvpay {

// One named figure of a step. A number is units x 10^-scale (scale = the
// decimals of the field or work value it was stored into); a text is the
// bytes as the routine saw them.
struct TraceValue {
  enum class Kind { number, text };
  std::string_view name;
  Kind kind = Kind::number;
  long long units = 0;
  int scale = 0;
  std::string_view text{};
};

// One step of a calculation, reported in the order the routine performs it.
//
// Steps and their values (numbers at the scale of their field):
//   entry              return_code; note says when a code other than "00" skips the call
//   edit               order, code, outcome ("pass"/"fail"); note names the test
//   unreadable_number  field (text): a digit field with a non-digit byte ("59")
//   rate_constants     standard_day_rate, standard_treatment_rate, outlier_fixed_amount,
//                      index_share, region_share
//   region_factor      region_code, region_factor; note gives the source
//   group_factor       source ("GroupFactorTable", "PrincipalCodeFactorTable", "default"),
//                      entry (0 for the default), key, group_factor
//   code_normalised    entry, supplied, normalised (only entries that changed)
//   secondary_category category ("C1".."C17"), entry, code, factor, combined_factor
//                      (combined_factor in ten-thousandths, scale 4)
//   secondary_factor   secondary_factor
//   area_index         wage_index_area_index (signed), area_index
//   age_factor         age, row, below (threshold, empty for the last row), age_factor
//   ratio_factor       facility_ratio, base, ratio_factor; note when not numeric
//   site_factor        site_code, site_factor
//   first_day_factor   first_day_indicator, first_day_code, first_day_factor
//   treatment_payment  per_treatment, treatment_count, treatment_payment
//   area_base          base_index_portion, base_region_portion, area_base_rate
//   day_rates          unadjusted_day_rate, ratio_day_rate, increment
//   day                pass (1 or 2), day, factor, amount (exact, scale 4), running_sum
//   tail               pass, days, factor, amount (exact, scale 4), running_sum
//   pass_total         pass, amount
//   stay_payment       stay_amount, ratio_stay_amount, stay_payment
//   outlier            note says why it is skipped, or: threshold_index_portion,
//                      threshold_region_portion, outlier_threshold, estimated_cost,
//                      cost_over_threshold, excess_per_day, first_tier_days,
//                      second_tier_days, outlier_payment
//   totals             total_payment
//   blend              blend_indicator, share, facility_share, stay_payment, facility_portion,
//                      treatment_payment, ratio_stay_payment, outlier_payment,
//                      blended_total_payment
//   amount_too_large   field (text): the first stored value that lost digits ("61")
//   result             return_code
struct TraceStep {
  std::string_view step;
  std::string_view note;
  std::span<const TraceValue> values;
};

// Receives the steps of one calculation. Values and texts are valid only
// during the call of on_step.
class KVPAY_API Observer {
 public:
  virtual ~Observer();
  virtual void on_step(const TraceStep& step) = 0;
};

// Prices one claim exactly as KVPAY042 does (the same bytes are written), and
// reports each step to observer when it is not null. Returns 0, or -1 when a
// record address is null.
KVPAY_API int price(const void* claim, void* result, void* payment, const void* provider,
                    const void* wage_index, Observer* observer = nullptr);

}  // namespace kvpay

#endif  // KVPAY_KVPAY_HPP
