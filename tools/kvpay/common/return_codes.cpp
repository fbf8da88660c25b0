#include "common/return_codes.h"

#include <array>
#include <cstddef>

#include "kvpay/kvpay.h"

namespace kvpay::cli {

std::string_view outcome_of(std::string_view code) {
  // The library's table, indexed by the two digits of the code.
  static const std::array<std::string_view, 100> kOutcomes = [] {
    std::array<std::string_view, 100> table{};
    for (std::size_t i = 0; i < kvpay_return_code_count(); ++i) {
      const kvpay_return_code* rc = kvpay_return_code_at(i);
      table[static_cast<std::size_t>((rc->code[0] - '0') * 10 + (rc->code[1] - '0'))] = rc->outcome;
    }
    return table;
  }();
  const bool digits = code.size() == 2 && code[0] >= '0' && code[0] <= '9' && code[1] >= '0' &&
                      code[1] <= '9';
  const std::string_view found =
      digits ? kOutcomes[static_cast<std::size_t>((code[0] - '0') * 10 + (code[1] - '0'))]
             : std::string_view{};
  return found.empty() ? "unknown return code" : found;
}

const CodeFacts* code_facts(std::string_view code) {
  static const std::array<CodeFacts, 100> kFacts = [] {
    std::array<CodeFacts, 100> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
      const char text[3] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), '\0'};
      const kvpay_return_code* rc = kvpay_return_code_find(text);
      table[i].outcome = outcome_of(std::string_view(text, 2));
      table[i].calculated = rc != nullptr && rc->calculated != 0;
    }
    return table;
  }();
  const bool digits = code.size() == 2 && code[0] >= '0' && code[0] <= '9' && code[1] >= '0' &&
                      code[1] <= '9';
  return digits ? &kFacts[static_cast<std::size_t>((code[0] - '0') * 10 + (code[1] - '0'))] : nullptr;
}

}  // namespace kvpay::cli
