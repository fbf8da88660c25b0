// Writes the claims of one of the benchmark sets as lines of the tool's
// records format, each claim once, so that the tool can price the same
// claims (for instance to compare two builds' outputs):
//
//   kvpay_claim_lines SET > SET.dat
//
// SET is one of the sets of kvpay_price_claims. Exits 2 on a usage error.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench_claims.h"
#include "generated_claims.h"

int main(int argc, char** argv) {
  using namespace kvpay::bench;
  const std::string_view set = argc == 2 ? argv[1] : "";
  std::vector<ClaimRecords> claims;
  if (set == "typical")
    claims = typical_claims();
  else if (set == "heavy")
    claims = {heavy_claim()};
  else if (set == "rejected")
    claims = {rejected_claim()};
  else if (set == "generated-typical")
    claims = generated_typical_claims(kGeneratedTypicalCount, kGeneratedSeed);
  else if (set == "generated-heavy")
    claims = generated_heavy_claims(kGeneratedHeavyCount, kGeneratedSeed);
  if (claims.empty()) {
    std::fprintf(stderr,
                 "usage: kvpay_claim_lines SET\n"
                 "  SET: typical, heavy, rejected, generated-typical or generated-heavy\n");
    return 2;
  }
  for (const ClaimRecords& c : claims) {
    const std::string line = c.input_line() + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return 0;
}
