// Prices one of the benchmark claim sets a given number of times, for
// counting instructions under callgrind (bench/instructions.sh):
//
//   kvpay_price_claims SET COUNT
//
// SET is one of the fixed sets (typical, heavy, rejected) or one of the
// generated ones (generated-typical, generated-heavy); COUNT calls in all,
// the claims of the set taken in turn.
//
// Checks the return codes first; exits 1 when a claim does not give the
// code its set is built for, 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "bench_claims.h"
#include "generated_claims.h"

int main(int argc, char** argv) {
  using namespace kvpay::bench;
  const std::string_view set = argc == 3 ? argv[1] : "";
  const long count = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  std::vector<ClaimRecords> claims;
  std::string_view code;
  if (set == "typical") {
    claims = typical_claims();
    code = kTypicalCode;
  } else if (set == "heavy") {
    claims = {heavy_claim()};
    code = kHeavyCode;
  } else if (set == "rejected") {
    claims = {rejected_claim()};
    code = kRejectedCode;
  } else if (set == "generated-typical") {
    claims = generated_typical_claims(kGeneratedTypicalCount, kGeneratedSeed);
    code = kTypicalCode;
  } else if (set == "generated-heavy") {
    claims = generated_heavy_claims(kGeneratedHeavyCount, kGeneratedSeed);
    code = kHeavyCode;
  }
  if (claims.empty() || count <= 0 || count % static_cast<long>(claims.size()) != 0) {
    std::fprintf(stderr,
                 "usage: kvpay_price_claims SET COUNT\n"
                 "  SET: typical, heavy, rejected, generated-typical or generated-heavy\n"
                 "  COUNT: a positive multiple of the set's size (typical %zu, generated-typical\n"
                 "  %zu, generated-heavy %zu, the others 1)\n",
                 typical_claims().size(), kGeneratedTypicalCount, kGeneratedHeavyCount);
    return 2;
  }
  for (std::size_t i = 0; i < claims.size(); ++i) {
    if (claims[i].price() != 0 || claims[i].return_code() != code) {
      const std::string_view got = claims[i].return_code();
      std::fprintf(stderr, "kvpay_price_claims: %s claim %zu gives %.*s, not %.*s\n", argv[1],
                   i + 1, static_cast<int>(got.size()), got.data(), static_cast<int>(code.size()),
                   code.data());
      return 1;
    }
  }
  // Each claim is priced once already; COUNT calls in all.
  for (long n = static_cast<long>(claims.size()); n < count; ++n)
    claims[static_cast<std::size_t>(n) % claims.size()].price();
  std::printf("%ld\n", count);
  return 0;
}
