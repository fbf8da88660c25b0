// The documented return codes: one table that the tool and the bindings read.
#include <array>
#include <cstring>

#include "kvpay/kvpay.h"

namespace {

// Expands the header's list of return codes into one constant table, read by count, by index or by
// code. The pointers handed out refer to static storage, so callers must not free them.
#define KVPAY_RETURN_CODE_ROW(suffix, code, name, outcome, calculated) \
  kvpay_return_code{code, name, outcome, calculated},
constexpr std::array kReturnCodes = {KVPAY_RETURN_CODES(KVPAY_RETURN_CODE_ROW)};
#undef KVPAY_RETURN_CODE_ROW

}  // namespace

extern "C" size_t kvpay_return_code_count(void) { return kReturnCodes.size(); }

extern "C" const kvpay_return_code* kvpay_return_code_at(size_t i) {
  return i < kReturnCodes.size() ? &kReturnCodes[i] : nullptr;
}

extern "C" const kvpay_return_code* kvpay_return_code_find(const char* code) {
  if (code == nullptr) return nullptr;
  // Compares two bytes only, so code needs no terminator; an empty string stops before its second
  // byte is read.
  for (const kvpay_return_code& rc : kReturnCodes)
    if (code[0] == rc.code[0] && code[0] != '\0' && code[1] == rc.code[1]) return &rc;
  return nullptr;
}

extern "C" const char* kvpay_calc_version(void) { return KVPAY_CALC_VERSION; }
