// Prices the claims of one of the benchmark sets, for counting instructions
// under callgrind (bench/instructions.sh):
//
//   kvpay_price_claims SET COUNT
//   kvpay_claim_lines SET COUNT | kvpay_price_claims SET -
//
// The first form takes the claims of SET in turn, COUNT calls in all. The
// second prices each claim of its input once, lines of the tool's records
// format as kvpay_claim_lines writes them: a stream of distinct claims
// (made outside the count, and outside callgrind, which would take longer
// to draw them than to price them).
//
// Checks the return codes; exits 1 when a claim does not give a code its
// set is built for (or a line is not a claim), 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "claim_sets.h"

namespace {

using namespace kvpay::bench;

int unexpected(const ClaimSet& set, long number, std::string_view got) {
  std::fprintf(stderr, "kvpay_price_claims: %.*s claim %ld gives %.*s\n",
               static_cast<int>(set.name.size()), set.name.data(), number,
               static_cast<int>(got.size()), got.data());
  return 1;
}

// Every claim of stdin, once each.
int price_stream(const ClaimSet& set) {
  std::string line(ClaimRecords::kInputLineSize + 1, '\0');
  ClaimRecords claim;
  long count = 0;
  while (std::fread(line.data(), 1, line.size(), stdin) == line.size()) {
    ++count;
    if (line.back() != '\n' ||
        !claim.read_input_line(std::string_view(line).substr(0, line.size() - 1))) {
      std::fprintf(stderr, "kvpay_price_claims: line %ld is not a claim of the records format\n",
                   count);
      return 1;
    }
    if (claim.price() != 0 || !set.expected(claim.return_code()))
      return unexpected(set, count, claim.return_code());
  }
  if (!std::feof(stdin) || std::ferror(stdin)) {
    std::fprintf(stderr, "kvpay_price_claims: the input ends inside line %ld\n", count + 1);
    return 1;
  }
  std::printf("%ld\n", count);
  return 0;
}

// COUNT calls, the claims of the set in turn.
int price_in_turn(const ClaimSet& set, long count) {
  std::vector<ClaimRecords> claims = set.claims();
  for (std::size_t i = 0; i < claims.size(); ++i)
    if (claims[i].price() != 0 || !set.expected(claims[i].return_code()))
      return unexpected(set, static_cast<long>(i) + 1, claims[i].return_code());
  // Each claim is priced once already; COUNT calls in all.
  for (long n = static_cast<long>(claims.size()); n < count; ++n)
    claims[static_cast<std::size_t>(n) % claims.size()].price();
  std::printf("%ld\n", count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ClaimSet* set = argc == 3 ? find_claim_set(argv[1]) : nullptr;
  const std::string_view how = argc == 3 ? argv[2] : "";
  if (set != nullptr && how == "-") return price_stream(*set);
  const long count = std::strtol(std::string(how).c_str(), nullptr, 10);
  if (set == nullptr || count <= 0 || count % static_cast<long>(set->claims().size()) != 0) {
    std::fprintf(stderr,
                 "usage: kvpay_price_claims SET COUNT\n"
                 "       kvpay_price_claims SET - < LINES\n"
                 "  SET: %s\n"
                 "  COUNT: a positive multiple of the set's size:",
                 claim_set_names().c_str());
    for (const ClaimSet& s : claim_sets())
      std::fprintf(stderr, " %.*s %zu", static_cast<int>(s.name.size()), s.name.data(),
                   s.claims().size());
    std::fprintf(stderr, "\n");
    return 2;
  }
  return price_in_turn(*set, count);
}
