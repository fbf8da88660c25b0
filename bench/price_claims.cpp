// Prices one of the benchmark claim sets a given number of times, for
// counting instructions under callgrind (bench/instructions.sh):
//
//   kvpay_price_claims typical|heavy|rejected COUNT
//
// Checks the return codes first; exits 1 when a claim does not give the
// code its set is built for, 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "bench_claims.h"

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
  }
  if (claims.empty() || count <= 0 || count % static_cast<long>(claims.size()) != 0) {
    std::fprintf(stderr,
                 "usage: kvpay_price_claims typical|heavy|rejected COUNT\n"
                 "  COUNT: a positive multiple of the set's size (typical: %zu)\n",
                 typical_claims().size());
    return 2;
  }
  if (!all_give(claims, code)) {
    std::fprintf(stderr, "kvpay_price_claims: a %s claim does not give %.*s\n", argv[1],
                 static_cast<int>(code.size()), code.data());
    return 1;
  }
  // all_give priced each claim once already; COUNT calls in all.
  for (long n = static_cast<long>(claims.size()); n < count; ++n)
    claims[static_cast<std::size_t>(n) % claims.size()].price();
  std::printf("%ld\n", count);
  return 0;
}
