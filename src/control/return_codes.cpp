// The documented return codes: one table that the tool and the bindings read.
#include <array>
#include <cstring>

#include "kvpay/kvpay.h"

namespace {

constexpr std::array<kvpay_return_code, 10> kReturnCodes = {{
    {"00", "calculated", "calculated", 1},
    {"02", "calculated_with_outlier", "calculated with an outlier payment", 1},
    {"53", "provider_excluded", "rejected: provider excluded", 0},
    {"54", "invalid_group_code", "rejected: group code out of range or excluded", 0},
    {"55", "dates_out_of_order", "rejected: claim date before an effective date", 0},
    {"56", "invalid_day_count", "rejected: day count not numeric or zero", 0},
    {"57", "invalid_age", "rejected: age not numeric or zero", 0},
    {"58", "invalid_blend_indicator", "rejected: blend indicator not 1 to 4", 0},
    {"59", "unreadable_number", "rejected: a numeric field holds a non-digit byte", 0},
    {"61", "amount_too_large", "rejected: a computed amount does not fit its field", 0},
}};

}  // namespace

extern "C" size_t kvpay_return_code_count(void) { return kReturnCodes.size(); }

extern "C" const kvpay_return_code* kvpay_return_code_at(size_t i) {
  return i < kReturnCodes.size() ? &kReturnCodes[i] : nullptr;
}

extern "C" const kvpay_return_code* kvpay_return_code_find(const char* code) {
  if (code == nullptr) return nullptr;
  for (const kvpay_return_code& rc : kReturnCodes)
    if (code[0] == rc.code[0] && code[0] != '\0' && code[1] == rc.code[1]) return &rc;
  return nullptr;
}

extern "C" const char* kvpay_calc_version(void) { return KVPAY_CALC_VERSION; }
