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
  if (choice.entry == 0) {
    choice = principal_factor_lookup(c.text(claim::code_list).data());
    source = choice.entry == 0 ? "default" : "PrincipalCodeFactorTable";
    key = c.text(claim::code_list).substr(0, claim::code_list.entry_width());
  }
  c.set<result::group_factor>(choice.units);
  if constexpr (Trace::enabled)
    trace.step("group_factor", source,
               {text_value("source", source), number("entry", choice.entry),
                text_value("key", key),
                number("group_factor", c.figure<result::group_factor>().units, 2)});
}

// ResultRecord.secondary_factor: the combined factor of the categories the
// claim's codes select.
template <class Trace>
void secondary_code_step(Call& c, Trace& trace) {
  const char* codes = c.text(claim::code_list).data();
  if constexpr (!Trace::enabled) {
    c.set<result::secondary_factor>(static_cast<std::int64_t>(secondary_factor_lookup(codes)) * 10);
  } else {
    const SecondaryLookup r = secondary_code_lookup(codes);
    c.set<result::secondary_factor>(static_cast<std::int64_t>(r.combined_factor) * 10);
    const std::string_view supplied = c.text(claim::code_list);
    const std::string_view normalised(r.normalised.data(), r.normalised.size());
    for (int e = 0; e < kCodeEntries; ++e) {
      const auto before = supplied.substr(e * kCodeChars, kCodeChars);
      const auto after = normalised.substr(e * kCodeChars, kCodeChars);
      if (before != after)
        trace.step("code_normalised", "",
                   {number("entry", e + 1), text_value("supplied", before),
                    text_value("normalised", after)});
    }
    for (int k = 0; k < kCategoryCount; ++k) {
      const int entry = r.selecting_entry[k];
      if (entry == 0) continue;
      trace.step("secondary_category", "",
                 {text_value("category", SecondaryCategories[k].label), number("entry", entry),
                  text_value("code", normalised.substr((entry - 1) * kCodeChars, kCodeChars)),
                  number("factor", category_factor(k), 2),
                  number("combined_factor", r.combined_after[k], 4)});
    }
    trace.step("secondary_factor", "",
               {number("secondary_factor", c.figure<result::secondary_factor>().units, 5)});
  }
}

template <class Trace>
void age_factor_step(Call& c, Trace& trace) {
  const FactorChoice choice = age_factor_lookup(c.text(claim::age).data());
  c.set<result::age_factor>(choice.units);
  if constexpr (Trace::enabled) {
    const char* below = AgeFactorScale[choice.entry - 1].below;
    trace.step("age_factor", "AgeFactorScale",
               {number("age", c.units(claim::age)), number("row", choice.entry),
                text_value("below", below ? below : ""),
                number("age_factor", c.figure<result::age_factor>().units, 2)});
  }
}

// ResultRecord.first_day_factor, and the claim's per-day scale: DayScaleTable
// with entry 1 set to the first-day factor.
template <class Trace>
void first_day_factor_step(Call& c, Trace& trace) {
  const char* factor = first_day_factor_lookup(c.text(provider::first_day_indicator)[0],
                                               c.text(claim::first_day_code)[0]);
  const std::int64_t units = read(factor, result::first_day_factor.width);
  c.set<result::first_day_factor>(units);
  static_assert(sizeof c.day_scale == sizeof DayScaleTable);
  std::memcpy(c.day_scale, DayScaleTable.data(), sizeof c.day_scale);
  c.day_scale[1] = static_cast<std::uint8_t>(units);
  if constexpr (Trace::enabled)
    trace.step("first_day_factor", "",
               {text_value("first_day_indicator", c.text(provider::first_day_indicator)),
                text_value("first_day_code", c.text(claim::first_day_code)),
                number("first_day_factor", c.day_scale[1], 2)});
}

}  // namespace kvpay::detail
