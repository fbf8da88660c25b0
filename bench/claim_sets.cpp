/*
 * Ties each set name to a function that builds its claims, an optional mix for streaming, and a
 * test of return codes. The lookup, the list of names and the callers' loops all read this one
 * constant table, so a new row reaches them all. Claims are built afresh on each call of a row's
 * function.
 */
#include "claim_sets.h"

#include <algorithm>

#include "bench_claims.h"

namespace kvpay::bench {
namespace {

bool typical_code(std::string_view code) { return code == kTypicalCode; }
bool heavy_code(std::string_view code) { return code == kHeavyCode; }
bool rejected_code(std::string_view code) { return code == kRejectedCode; }
// Any return code of the routine: "00", "02", "53" to "59" and "61".
bool routine_code(std::string_view code) {
  // The size test comes before the indexing, so an empty code is simply refused; "53" passes, "52"
  // and "60" do not.
  return code == "00" || code == "02" || code == "61" ||
         (code.size() == 2 && code[0] == '5' && code[1] >= '3' && code[1] <= '9');
}

constexpr ClaimSet kSets[] = {
    {"typical", typical_claims, std::nullopt, typical_code},
    {"heavy", [] { return std::vector<ClaimRecords>{heavy_claim()}; }, std::nullopt, heavy_code},
    {"rejected", [] { return std::vector<ClaimRecords>{rejected_claim()}; }, std::nullopt,
     rejected_code},
    {"generated-typical",
     [] { return generated_claims(Mix::typical, kGeneratedTypicalCount, kGeneratedSeed); },
     Mix::typical, typical_code},
    {"generated-heavy",
     [] { return generated_claims(Mix::heavy, kGeneratedHeavyCount, kGeneratedSeed); }, Mix::heavy,
     heavy_code},
    {"generated-tool",
     [] { return generated_claims(Mix::tool, kGeneratedTypicalCount, kGeneratedSeed); }, Mix::tool,
     routine_code},
};

}  // namespace

std::span<const ClaimSet> claim_sets() { return kSets; }

const ClaimSet* find_claim_set(std::string_view name) {
  const auto found = std::find_if(std::begin(kSets), std::end(kSets),
                                  [&](const ClaimSet& s) { return s.name == name; });
  // Points into the static table, so it stays valid and the caller must not free it.
  return found == std::end(kSets) ? nullptr : found;
}

std::string claim_set_names() {
  std::string names;
  for (const ClaimSet& s : kSets) names.append(names.empty() ? "" : ", ").append(s.name);
  return names;
}

// Stops at the first mismatch, leaving later claims unpriced; an empty vector gives true.
bool all_expected(std::vector<ClaimRecords>& claims, const ClaimSet& set) {
  for (ClaimRecords& c : claims)
    if (c.price() != 0 || !set.expected(c.return_code())) return false;
  return true;
}

}  // namespace kvpay::bench
