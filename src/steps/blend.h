// The payment totals and the blend with the provider's facility rate.
#pragma once

#include <array>

#include "records/call.h"
#include "steps/trace.h"

namespace kvpay::detail {

// A share of a blend step, in hundredths.
using Share = Decimal<3, 2>;

struct BlendStep {
  Share share;           // of the calculated amounts
  Share facility_share;  // of the facility rate
};

// The blend steps of blend indicators '1' to '4'. Steps 1 to 3 pay the
// calculated amounts in part and the facility rate for the rest; step 4
// pays the calculated amounts in full.
inline constexpr std::array<BlendStep, 4> kBlendSteps = {{
    {{25}, {75}},
    {{50}, {50}},
    {{75}, {25}},
    {{100}, {0}},
}};
inline constexpr std::size_t kFullStep = kBlendSteps.size() - 1;

// A share as it is written, without trailing zeros in its decimals (0.5, 1).
inline TraceValue share_value(std::string_view name, Share share) {
  long long units = share.units;
  int scale = Share::scale;
  for (; scale > 0 && units % 10 == 0; --scale) units /= 10;
  return number(name, units, scale);
}

template <class Trace>
void totals_and_blend(Call& c, Trace& trace) {
  const FieldValue<payment::stay_payment> stay{c.stay_amount};
  const FieldValue<payment::ratio_stay_payment> ratio_stay{c.ratio_stay_amount};
  const auto treatment = c.figure<payment::treatment_payment>();
  const auto outlier = c.figure<payment::outlier_payment>();
  c.store_truncated<payment::total_payment>(stay + outlier + treatment + ratio_stay);
  if constexpr (Trace::enabled)
    trace.step(step_name::totals, "stay + outlier + treatment + ratio stay",
               {figure<payment::total_payment>(c)});

  c.put(result::blend_indicator, c.text(provider::blend_indicator));
  // The edits admit only '1' to '4'; any other byte would take step 4.
  const unsigned step =
      static_cast<unsigned char>(c.text(provider::blend_indicator)[0]) - unsigned{'1'};
  const std::size_t applied = step < kBlendSteps.size() ? step : kFullStep;
  const BlendStep* b = &kBlendSteps[applied];
  // The blended amounts, as their fields hold them.
  FieldValue<payment::stay_payment> paid_stay;
  FieldValue<payment::treatment_payment> paid_treatment;
  FieldValue<payment::ratio_stay_payment> paid_ratio_stay;
  FieldValue<payment::outlier_payment> paid_outlier;
  FieldValue<payment::facility_portion> facility;
  if (applied == kFullStep) {
    // The calculated amounts stand as they are; no facility portion.
    paid_stay = c.store_truncated<payment::stay_payment>(stay);
    paid_ratio_stay = c.store_truncated<payment::ratio_stay_payment>(ratio_stay);
    paid_treatment = treatment;
    paid_outlier = outlier;
    c.set<payment::facility_portion>(0);
    facility = {0};
  } else {
    paid_stay = c.store_rounded<payment::stay_payment>(stay * b->share);
    paid_treatment = c.store_rounded<payment::treatment_payment>(treatment * b->share);
    paid_ratio_stay = c.store_rounded<payment::ratio_stay_payment>(ratio_stay * b->share);
    paid_outlier = c.store_rounded<payment::outlier_payment>(outlier * b->share);
    facility = c.store_rounded<payment::facility_portion>(c.value<provider::facility_rate>() *
                                                          b->facility_share);
  }

  c.store_truncated<payment::blended_total_payment>(paid_stay + facility + paid_treatment +
                                                    paid_ratio_stay + paid_outlier);
  if constexpr (Trace::enabled)
    trace.step(step_name::blend, "",
               {field_text(c, provider::blend_indicator), share_value(figure_name::share, b->share),
                share_value(figure_name::facility_share, b->facility_share),
                figure<payment::stay_payment>(c), figure<payment::facility_portion>(c),
                figure<payment::treatment_payment>(c), figure<payment::ratio_stay_payment>(c),
                figure<payment::outlier_payment>(c), figure<payment::blended_total_payment>(c)});
}

}  // namespace kvpay::detail
