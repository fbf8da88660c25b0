// A short meaning of every field of the layout, for the lists that show the
// columns to people (the tool's `columns`, the service's description). Kept
// beside the layout, not in it, so that the layout stays a table of bytes;
// the checks below tie each meaning to exactly one field.
#pragma once

#include "records/layout.h"

namespace kvpay::detail {

// Pairs each field of the layout with a phrase for people and finds the phrase again from a field.
// The list holds copies of the Field constants, so matching goes by record and offset, not by
// address. meaning_of scans the list, and every_field_has_one_meaning compares it with kFields at
// compile time, so an entry added, dropped or repeated on one side alone stops the build.
struct FieldMeaning {
  Field field;
  const char* meaning;
};

// Entries follow the order of kFields for the reader's sake; neither the lookup nor the check
// depends on it. The check proves that a phrase exists, not that it is true: phrases quoting
// values, such as "30" or 'Y', restate rules applied in the calculation and must be edited along
// with them.
inline constexpr FieldMeaning kMeanings[] = {
    {claim::claim_date, "date of the claim"},
    {claim::status_code,
     "status of the claim; \"30\" pays an outlier only with outlier indicator 'Y'"},
    {claim::age, "age; selects the age factor"},
    {claim::group_code, "group code, \"001\" to \"579\"; selects the group factor"},
    {claim::day_count, "days of the stay"},
    {claim::outlier_indicator, "'Y' lets a claim of status \"30\" have an outlier payment"},
    {claim::first_day_code, "'D' gives the lower first-day factor"},
    {claim::treatment_count, "treatments paid"},
    {claim::charges, "charges of the stay"},
    {claim::code_list, "principal code (entry 1) and secondary codes"},
    {claim::second_code_list, "second codes, read by secondary-code category C6"},
    {result::return_code, "outcome of the call: the return code"},
    {result::area_index, "magnitude of the area index"},
    {result::index_share, "share of the rates adjusted by the area index"},
    {result::region_share, "share of the rates adjusted by the region factor"},
    {result::region_factor, "region factor applied"},
    {result::reported_constant, "a constant reported with every calculation"},
    {result::secondary_factor, "combined factor of the secondary-code categories"},
    {result::age_factor, "factor of the age"},
    {result::group_factor, "factor of the group code, or else of the principal code"},
    {result::site_factor, "factor of the site code"},
    {result::first_day_factor, "factor of the first day of the stay"},
    {result::ratio_factor, "facility ratio raised to a fractional power"},
    {result::blend_indicator, "the provider's blend indicator"},
    {result::calc_version, "calculation version, written by every call"},
    {payment::total_payment, "total payment before the blend"},
    {payment::blended_total_payment, "total payment after the blend"},
    {payment::stay_payment, "payment for the days of the stay"},
    {payment::facility_portion, "the facility rate's part of the blended payment"},
    {payment::treatment_payment, "payment for the treatments"},
    {payment::outlier_payment, "outlier payment"},
    {payment::estimated_cost, "charges times the cost ratio"},
    {payment::cost_over_threshold, "estimated cost above the outlier threshold"},
    {payment::excess_per_day, "cost above the threshold per day"},
    {payment::outlier_fixed_amount, "fixed amount of the outlier threshold"},
    {payment::outlier_threshold, "cost above which an outlier payment is made"},
    {payment::day_rate, "rate of a day after the factors"},
    {payment::area_base_rate, "standard day rate adjusted for the area"},
    {payment::base_index_portion, "area-indexed part of the base rate"},
    {payment::base_region_portion, "region part of the base rate"},
    {payment::threshold_index_portion, "area-indexed part of the outlier threshold"},
    {payment::threshold_region_portion, "region part of the outlier threshold"},
    {payment::standard_day_rate, "standard rate of a day"},
    {payment::standard_treatment_rate, "standard rate of a treatment"},
    {payment::ratio_stay_payment, "stay payment the ratio factor adds"},
    {provider::region_code, "region; \"02\" and \"12\" take the provider's region factor"},
    {provider::effective_date, "provider's effective date; the claim date may not be earlier"},
    {provider::exclusion_indicator, "'Y' rejects the claim"},
    {provider::first_day_indicator, "'Y' gives the higher first-day factor"},
    {provider::blend_indicator, "blend of calculated amounts and facility rate, '1' to '4'"},
    {provider::facility_rate, "the facility's own rate, blended into the payment"},
    {provider::region_factor, "region factor, used when the region code selects it"},
    {provider::facility_ratio, "ratio whose power gives the ratio factor"},
    {provider::cost_ratio, "ratio of cost to charges"},
    {provider::site_code, "site; three blanks give the higher site factor"},
    {wage_index::effective_date, "area index's effective date; not later than the claim date"},
    {wage_index::area_index, "area index of the area adjustment, signed"},
};

// The meaning of f, or null.
constexpr const char* meaning_of(const Field& f) {
  // Both parts of the test are needed, since offsets repeat between records: return_code and
  // total_payment both start at 0.
  for (const FieldMeaning& m : kMeanings)
    if (m.field.record == f.record && m.field.offset == f.offset) return m.meaning;
  // Not reached for a member of kFields, because the assertion below guarantees it an entry; null
  // remains for a Field whose record and offset are not listed.
  return nullptr;
}

// Works in two steps: first each field of the layout must match exactly one entry, then the two
// lists must be equally long. Neither step is enough alone, as one missing entry and one repeated
// entry would leave the lengths equal.
constexpr bool every_field_has_one_meaning() {
  for (const Field& f : kFields) {
    int found = 0;
    // The conditional applies to the whole && expression, so each entry adds 1 when record and
    // offset both match and 0 otherwise.
    for (const FieldMeaning& m : kMeanings)
      found += m.field.record == f.record && m.field.offset == f.offset ? 1 : 0;
    // Zero means the field has no phrase; two or more means a repeated entry, of which meaning_of
    // would return only the first.
    if (found != 1) return false;
  }
  // At this point each field has used up one entry, so any surplus would be an entry for a
  // position outside the layout; equal lengths rule that out.
  return std::size(kMeanings) == kFields.size();
}
static_assert(every_field_has_one_meaning(), "each field of the layout has exactly one meaning");

}  // namespace kvpay::detail
