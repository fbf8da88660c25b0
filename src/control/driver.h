// The driver: the edits, then the calculation in its fixed order, then the
// version stamp; the host's records are written only as a call's outcome
// allows.
#pragma once

#include <cstring>

#include "control/edits.h"
#include "control/readable.h"
#include "control/trace.h"
#include "factors/claim_factors.h"
#include "factors/secondary_codes.h"
#include "kvpay/kvpay.h"
#include "payment/area_adjustment.h"
#include "payment/provider_factors.h"
#include "payment/rate_constants.h"
#include "payment/stay.h"
#include "records/call.h"

namespace kvpay::detail {

inline constexpr std::string_view kCalcVersion = KVPAY_CALC_VERSION;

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

template <class Trace>
void secondary_factor_step(Call& c, Trace& trace) {
  const char* codes = c.text(claim::code_list).data();
  if constexpr (!Trace::enabled) {
    c.set<result::secondary_factor>(static_cast<std::int64_t>(combined_secondary_factor(codes)) * 10);
  } else {
    const SecondaryResult r = secondary_code_step(codes);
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
void age_step(Call& c, Trace& trace) {
  const FactorChoice choice = age_factor_step(c.text(claim::age).data());
  c.set<result::age_factor>(choice.units);
  if constexpr (Trace::enabled) {
    const char* below = AgeFactorScale[choice.entry - 1].below;
    trace.step("age_factor", "AgeFactorScale",
               {number("age", c.units(claim::age)), number("row", choice.entry),
                text_value("below", below ? below : ""),
                number("age_factor", c.figure<result::age_factor>().units, 2)});
  }
}

template <class Trace>
void first_day_step(Call& c, Trace& trace) {
  const char* factor = first_day_factor_step(c.text(provider::first_day_indicator)[0],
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

// The calculation of a claim that passed the edits, on the work copies.
template <class Trace>
void calculate(Call& c, Trace& trace) {
  rate_setup(c, trace);
  group_factor_step(c, trace);
  secondary_factor_step(c, trace);
  area_index_copy(c, trace);
  set_area_rates(c);
  age_step(c, trace);
  ratio_factor_step(c, trace);
  site_factor_step(c, trace);
  first_day_step(c, trace);
  treatment_amount(c, trace);
  payment_step(c, trace);
}

// One call. The host's ResultRecord and PaymentRecord receive the figures
// and the work copy only when the calculation completes; any other outcome writes only
// ReturnCode (unless the call was entered with a code other than "00") and
// CalcVersion.
template <class Trace>
void run_call(Call& c, Trace& trace) {
  const Field& rc = result::return_code;
  char* host_rc = at(c.host_result, rc);
  if constexpr (Trace::enabled)
    trace.step("entry", "", {text_value("return_code", std::string_view(host_rc, rc.width))});

  // Most claims pass every edit and are calculated; the hints keep the
  // compiler from treating the calculation as the rare path.
  if (std::memcmp(host_rc, KVPAY_RC_CALCULATED, rc.width) == 0) [[likely]] {
    const char* code = edit_step(c, trace);
    if (code == nullptr) [[likely]] {
      if (const Field* f = unreadable_field(c)) {
        code = KVPAY_RC_UNREADABLE_NUMBER;
        if constexpr (Trace::enabled)
          trace.step("unreadable_number", "a digit field holds a non-digit byte",
                     {text_value("field", f->column)});
      }
    }
    if (code == nullptr) [[likely]] {
      c.put(rc, KVPAY_RC_CALCULATED);
      calculate(c, trace);
      if (c.lost != nullptr) [[unlikely]] {
        code = KVPAY_RC_AMOUNT_TOO_LARGE;
        if constexpr (Trace::enabled)
          trace.step("amount_too_large", "a computed amount does not fit its field",
                     {text_value("field", c.lost)});
      } else {
        c.write_figures(kBlankPayment.data());
        copy_bytes<result::kCalculatedEnd - result::kCalculatedBegin>(
            c.host_result + result::kCalculatedBegin, c.result + result::kCalculatedBegin);
        std::memcpy(host_rc, at(c.result, rc), rc.width);
      }
    }
    if (code != nullptr) std::memcpy(host_rc, code, rc.width);
  } else if constexpr (Trace::enabled) {
    trace.step("entry", "return code on entry is not 00: nothing is computed", {});
  }

  std::memcpy(at(c.host_result, result::calc_version), kCalcVersion.data(), kCalcVersion.size());
  if constexpr (Trace::enabled)
    trace.step("result", "", {text_value("return_code", std::string_view(host_rc, rc.width))});
}

}  // namespace kvpay::detail
