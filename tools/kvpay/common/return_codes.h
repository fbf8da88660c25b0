// The library's return codes as the tool shows them, looked up by the two
// digits of ReturnCode in tables built once from kvpay_return_code_at().
#pragma once

#include <cstddef>
#include <string_view>

namespace kvpay::cli {

// Tables by return code have a slot for each two-digit code.
inline constexpr std::size_t kTwoDigitCodes = 100;

// The slot of a two-digit code ("53" is 53), or -1 for anything else.
inline int code_index(std::string_view code) {
  if (code.size() != 2 || code[0] < '0' || code[0] > '9' || code[1] < '0' || code[1] > '9')
    return -1;
  return (code[0] - '0') * 10 + (code[1] - '0');
}

// The outcome text of a return code (kvpay_return_code_find), or "unknown
// return code".
std::string_view outcome_of(std::string_view code);

// What outcome_of and CallRecords::calculated() give for a code; null for a
// code that is not two digits.
struct CodeFacts {
  std::string_view outcome;
  bool calculated = false;
};
const CodeFacts* code_facts(std::string_view code);

}  // namespace kvpay::cli
