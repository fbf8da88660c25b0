/*
 * Looks up return codes in a table with one slot for each two-digit code, filled from the
 * library's list on the first call and only indexed afterwards.
 */
#include "common/return_codes.h"

#include <array>
#include <cstddef>

#include "kvpay/kvpay.h"

namespace kvpay::cli {

namespace {

constexpr std::string_view kUnknown = "unknown return code";

}  // namespace

const CodeFacts* code_facts(std::string_view code) {
  // The library's table, by the slot of each code.
  static const std::array<CodeFacts, kTwoDigitCodes> kFacts = [] {
    std::array<CodeFacts, kTwoDigitCodes> table{};
    for (std::size_t i = 0; i < kvpay_return_code_count(); ++i) {
      const kvpay_return_code* rc = kvpay_return_code_at(i);
      const int slot = code_index(rc->code);
      // A code that is not two digits has slot -1 and is left out, as it would index outside the
      // table.
      if (slot >= 0) table[static_cast<std::size_t>(slot)] = {rc->outcome, rc->calculated != 0};
    }
    // Slots the library left empty get a text too, so two digits never give null; calculated stays
    // false there.
    for (CodeFacts& facts : table)
      if (facts.outcome.empty()) facts.outcome = kUnknown;
    return table;
  }();
  const int slot = code_index(code);
  return slot < 0 ? nullptr : &kFacts[static_cast<std::size_t>(slot)];
}

std::string_view outcome_of(std::string_view code) {
  const CodeFacts* facts = code_facts(code);
  return facts != nullptr ? facts->outcome : kUnknown;
}

}  // namespace kvpay::cli
