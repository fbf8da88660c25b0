// The driver: the edits, then the calculation in its fixed order, then the
// version stamp; the host's records are written only as a call's outcome
// allows.
#pragma once

#include <cstring>

#include "control/edits.h"
#include "control/readable.h"
#include "kvpay/kvpay.h"
#include "records/call.h"
#include "steps/area_adjustment.h"
#include "steps/blend.h"
#include "steps/claim_factors.h"
#include "steps/outlier.h"
#include "steps/provider_factors.h"
#include "steps/rate_setup.h"
#include "steps/stay.h"
#include "steps/trace.h"
#include "steps/treatment.h"

namespace kvpay::detail {

inline constexpr std::string_view kCalcVersion = KVPAY_CALC_VERSION;

// The payment: the area-adjusted base, the stay priced day by day, the
// outlier payment when the claim qualifies, then the totals and the blend.
template <class Trace>
void payment_step(Call& c, Trace& trace) {
  area_base(c, trace);
  const std::int64_t days = stay_step(c, trace);
  outlier_step(c, trace, days);
  totals_and_blend(c, trace);
}

// The calculation of a claim that passed the edits, on the work copies: the
// steps (steps/) in their order.
template <class Trace>
void calculate(Call& c, Trace& trace) {
  rate_setup(c, trace);
  group_factor_step(c, trace);
  secondary_code_step(c, trace);
  area_index_step(c, trace);
  age_factor_step(c, trace);
  ratio_factor_step(c, trace);
  site_factor_step(c, trace);
  first_day_factor_step(c, trace);
  treatment_step(c, trace);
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
    trace.step(step_name::entry, "", {text_value(rc.name, std::string_view(host_rc, rc.width))});

  // Most claims pass every edit and are calculated; the hints keep the
  // compiler from treating the calculation as the rare path.
  if (std::memcmp(host_rc, KVPAY_RC_CALCULATED, rc.width) == 0) [[likely]] {
    const char* code = edit_step(c, trace);
    if (code == nullptr) [[likely]] {
      if (const Field* f = unreadable_field(c)) {
        code = KVPAY_RC_UNREADABLE_NUMBER;
        if constexpr (Trace::enabled)
          trace.step(step_name::unreadable_number, "a digit field holds a non-digit byte",
                     {text_value(figure_name::field, f->column)});
      }
    }
    if (code == nullptr) [[likely]] {
      c.put(rc, KVPAY_RC_CALCULATED);
      calculate(c, trace);
      if (c.lost != nullptr) [[unlikely]] {
        code = KVPAY_RC_AMOUNT_TOO_LARGE;
        if constexpr (Trace::enabled)
          trace.step(step_name::amount_too_large, "a computed amount does not fit its field",
                     {text_value(figure_name::field, c.lost)});
      } else {
        c.write_figures(kBlankPayment.data());
        copy_bytes<result::kCalculatedEnd - result::kCalculatedBegin>(
            c.host_result + result::kCalculatedBegin, c.result + result::kCalculatedBegin);
        std::memcpy(host_rc, at(c.result, rc), rc.width);
      }
    }
    if (code != nullptr) std::memcpy(host_rc, code, rc.width);
  } else if constexpr (Trace::enabled) {
    trace.step(step_name::entry, "return code on entry is not 00: nothing is computed", {});
  }

  std::memcpy(at(c.host_result, result::calc_version), kCalcVersion.data(), kCalcVersion.size());
  if constexpr (Trace::enabled)
    trace.step(step_name::result, "", {text_value(rc.name, std::string_view(host_rc, rc.width))});
}

}  // namespace kvpay::detail
