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
// Steps (step_name below) and their values (numbers at the scale of their
// field). A value named after a field of the records is that field's figure,
// with the field's name and decimals (kvpay_field_at); the names of the
// other values are in figure_name below.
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
namespace step_name {
inline constexpr std::string_view entry = "entry";
inline constexpr std::string_view edit = "edit";
inline constexpr std::string_view unreadable_number = "unreadable_number";
inline constexpr std::string_view rate_constants = "rate_constants";
inline constexpr std::string_view region_factor = "region_factor";
inline constexpr std::string_view group_factor = "group_factor";
inline constexpr std::string_view code_normalised = "code_normalised";
inline constexpr std::string_view secondary_category = "secondary_category";
inline constexpr std::string_view secondary_factor = "secondary_factor";
inline constexpr std::string_view area_index = "area_index";
inline constexpr std::string_view age_factor = "age_factor";
inline constexpr std::string_view ratio_factor = "ratio_factor";
inline constexpr std::string_view site_factor = "site_factor";
inline constexpr std::string_view first_day_factor = "first_day_factor";
inline constexpr std::string_view treatment_payment = "treatment_payment";
inline constexpr std::string_view area_base = "area_base";
inline constexpr std::string_view day_rates = "day_rates";
inline constexpr std::string_view day = "day";
inline constexpr std::string_view tail = "tail";
inline constexpr std::string_view pass_total = "pass_total";
inline constexpr std::string_view stay_payment = "stay_payment";
inline constexpr std::string_view outlier = "outlier";
inline constexpr std::string_view totals = "totals";
inline constexpr std::string_view blend = "blend";
inline constexpr std::string_view amount_too_large = "amount_too_large";
inline constexpr std::string_view result = "result";
}  // namespace step_name

// The values of the steps that are not fields of the records.
namespace figure_name {
inline constexpr std::string_view order = "order";
inline constexpr std::string_view code = "code";
inline constexpr std::string_view outcome = "outcome";
inline constexpr std::string_view field = "field";
inline constexpr std::string_view source = "source";
inline constexpr std::string_view entry = "entry";
inline constexpr std::string_view key = "key";
inline constexpr std::string_view supplied = "supplied";
inline constexpr std::string_view normalised = "normalised";
inline constexpr std::string_view category = "category";
inline constexpr std::string_view factor = "factor";
inline constexpr std::string_view combined_factor = "combined_factor";
inline constexpr std::string_view wage_index_area_index = "wage_index_area_index";
inline constexpr std::string_view row = "row";
inline constexpr std::string_view below = "below";
inline constexpr std::string_view base = "base";
inline constexpr std::string_view per_treatment = "per_treatment";
inline constexpr std::string_view unadjusted_day_rate = "unadjusted_day_rate";
inline constexpr std::string_view ratio_day_rate = "ratio_day_rate";
inline constexpr std::string_view increment = "increment";
inline constexpr std::string_view pass = "pass";
inline constexpr std::string_view day = "day";
inline constexpr std::string_view days = "days";
inline constexpr std::string_view amount = "amount";
inline constexpr std::string_view running_sum = "running_sum";
inline constexpr std::string_view stay_amount = "stay_amount";
inline constexpr std::string_view ratio_stay_amount = "ratio_stay_amount";
inline constexpr std::string_view first_tier_days = "first_tier_days";
inline constexpr std::string_view second_tier_days = "second_tier_days";
inline constexpr std::string_view share = "share";
inline constexpr std::string_view facility_share = "facility_share";
}  // namespace figure_name

// A step as the observer receives it: its name (step_name), a note, and its
// values.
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
