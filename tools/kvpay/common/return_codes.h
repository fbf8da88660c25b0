// The library's return codes as the tool shows them, looked up by the two
// digits of ReturnCode in tables built once from kvpay_return_code_at().
#pragma once

#include <string_view>

namespace kvpay::cli {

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
