// The claim factors: group, secondary-code, age and first-day factors, each
// looked up in its table (factors/) and set as a figure of the call.
#pragma once

#include <cstring>
#include <string_view>

#include "factors/claim_factors.h"
#include "factors/secondary_codes.h"
#include "records/call.h"
#include "steps/trace.h"

namespace kvpay::detail {

// Group factor from GroupFactorTable; on a miss ("60", turned back into "00"
// at once) from PrincipalCodeFactorTable, or 1.00.
template <class Trace>
void group_factor_step(Call& c, Trace& trace) {
  FactorChoice choice = group_factor_lookup(c.text(claim::group_code).data());
  const char* source = "GroupFactorTable";
  std::string_view key = c.text(claim::group_code);
  // Entry 0 means the table had no match. The second lookup replaces the whole choice, so the
  // units stored below come from the principal code table or are the default that lookup returns
  // on its own miss. Entry 0 after both lookups is therefore a valid outcome, reported under the
  // source "default".
  if (choice.entry == 0) {
    choice = principal_factor_lookup(c.text(claim::code_list).data());
    source = choice.entry == 0 ? "default" : "PrincipalCodeFactorTable";
    // The key becomes the first entry of the code list, even when the default factor is taken.
    key = c.text(claim::code_list).substr(0, claim::code_list.entry_width());
  }
  c.set<result::group_factor>(choice.units);
  if constexpr (Trace::enabled)
    trace.step(step_name::group_factor, source,
               {text_value(figure_name::source, source), number(figure_name::entry, choice.entry),
                text_value(figure_name::key, key), figure<result::group_factor>(c)});
}

// ResultRecord.secondary_factor: the combined factor of the categories the
// claim's codes select.
template <class Trace>
void secondary_code_step(Call& c, Trace& trace) {
  const char* codes = c.text(claim::code_list).data();
  // Without a trace the shorter lookup returns just the factor; with one, the fuller lookup also
  // returns the details to report. Both must yield the same combined factor, or watching a call
  // would change its payment. The field holds one more decimal than the lookup's factor, hence the
  // multiplication by 10: 123 is stored as 1230. The cast comes first so that the product is
  // formed in 64 bits.
  if constexpr (!Trace::enabled) {
    c.set<result::secondary_factor>(static_cast<std::int64_t>(secondary_factor_lookup(codes)) * 10);
  } else {
    const SecondaryLookup r = secondary_code_lookup(codes);
    c.set<result::secondary_factor>(static_cast<std::int64_t>(r.combined_factor) * 10);
    const std::string_view supplied = c.text(claim::code_list);
    const std::string_view normalised(r.normalised.data(), r.normalised.size());
    // Entries lie side by side at a fixed width, so entry e starts at e * kCodeChars in both
    // texts. Just the entries that normalising changed are reported, counted from 1.
    for (int e = 0; e < kCodeEntries; ++e) {
      const auto before = supplied.substr(e * kCodeChars, kCodeChars);
      const auto after = normalised.substr(e * kCodeChars, kCodeChars);
      if (before != after)
        trace.step(step_name::code_normalised, "",
                   {number(figure_name::entry, e + 1), text_value(figure_name::supplied, before),
                    text_value(figure_name::normalised, after)});
    }
    // A selecting entry counts from 1, and 0 marks a category that no code selected. The code's
    // text is therefore found at entry - 1: entry 3 starts at 2 * kCodeChars.
    for (int k = 0; k < kCategoryCount; ++k) {
      const int entry = r.selecting_entry[k];
      if (entry == 0) continue;
      trace.step(
          step_name::secondary_category, "",
          {text_value(figure_name::category, SecondaryCategories[k].label),
           number(figure_name::entry, entry),
           text_value(figure_name::code, normalised.substr((entry - 1) * kCodeChars, kCodeChars)),
           number(figure_name::factor, category_factor(k), kCategoryFactorScale),
           number(figure_name::combined_factor, r.combined_after[k], kCombinedFactorScale)});
    }
    trace.step(step_name::secondary_factor, "", {figure<result::secondary_factor>(c)});
  }
}

template <class Trace>
void age_factor_step(Call& c, Trace& trace) {
  const FactorChoice choice = age_factor_lookup(c.text(claim::age).data());
  c.set<result::age_factor>(choice.units);
  if constexpr (Trace::enabled) {
    // The row counts from 1, so the lookup must return a row for every age: an entry of 0 would
    // index before the table. A row whose bound is null is reported with an empty text, since a
    // string_view cannot be made from a null pointer.
    const char* below = AgeFactorScale[choice.entry - 1].below;
    trace.step(step_name::age_factor, "AgeFactorScale",
               {figure(claim::age, c.units(claim::age)), number(figure_name::row, choice.entry),
                text_value(figure_name::below, below ? below : ""), figure<result::age_factor>(c)});
  }
}

// ResultRecord.first_day_factor, and the claim's per-day scale: DayScaleTable
// with entry 1 set to the first-day factor.
template <class Trace>
void first_day_factor_step(Call& c, Trace& trace) {
  // The first byte of each field selects the factor, which comes back as digits and is read at the
  // width of the result field.
  const char* factor = first_day_factor_lookup(c.text(provider::first_day_indicator)[0],
                                               c.text(claim::first_day_code)[0]);
  const std::int64_t units = read(factor, result::first_day_factor.width);
  c.set<result::first_day_factor>(units);
  static_assert(sizeof c.day_scale == sizeof DayScaleTable);
  std::memcpy(c.day_scale, DayScaleTable.data(), sizeof c.day_scale);
  // This must follow the copy, which would otherwise put the table's own entry 1 back. The stay
  // passes multiply day 1 by this entry, so the step has to run before them. The cast keeps 8
  // bits, so the factor must stay at or below 255 units.
  c.day_scale[1] = static_cast<std::uint8_t>(units);
  if constexpr (Trace::enabled)
    trace.step(step_name::first_day_factor, "",
               {field_text(c, provider::first_day_indicator), field_text(c, claim::first_day_code),
                figure<result::first_day_factor>(c)});
}

}  // namespace kvpay::detail
