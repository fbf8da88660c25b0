// The claim sets of the benchmark programs, by the names they are given on
// the command line: the fixed sets of bench_claims.h and the generated ones
// of generated_claims.h.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "claim_records.h"
#include "generated_claims.h"

namespace kvpay::bench {

struct ClaimSet {
  std::string_view name;
  // The claims taken in turn (a generated set: the first of its stream).
  std::vector<ClaimRecords> (*claims)();
  // A generated set: the mix of its stream of distinct claims.
  std::optional<Mix> stream;
  // True when a return code is one the set's claims are built to give.
  bool (*expected)(std::string_view return_code);
};

std::span<const ClaimSet> claim_sets();
// The set of that name, or null.
const ClaimSet* find_claim_set(std::string_view name);
// The names of every set, ", " between them, for a usage message.
std::string claim_set_names();

// True when every claim gives a code `set` expects; prices each once.
bool all_expected(std::vector<ClaimRecords>& claims, const ClaimSet& set);

}  // namespace kvpay::bench
