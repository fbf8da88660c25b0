// Writes the claims of one of the benchmark sets as lines of the tool's
// records format, so that the tool can price the same claims (for instance
// to compare two builds' outputs) and kvpay_price_claims a stream of them:
//
//   kvpay_claim_lines SET > SET.dat
//   kvpay_claim_lines SET COUNT > SET.dat
//
// SET is one of the sets of kvpay_price_claims. Without COUNT each claim of
// the set once; with it, the first COUNT claims of a generated set's stream,
// each drawn anew. Exits 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "claim_sets.h"

namespace {

void write(const kvpay::bench::ClaimRecords& c) {
  const std::string line = c.input_line() + '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kvpay::bench;
  const ClaimSet* set = argc == 2 || argc == 3 ? find_claim_set(argv[1]) : nullptr;
  const long count = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  if (set == nullptr || (argc == 3 && (count <= 0 || !set->stream))) {
    std::fprintf(stderr,
                 "usage: kvpay_claim_lines SET [COUNT]\n"
                 "  SET: %s\n"
                 "  COUNT (generated sets only): the first COUNT claims of the set's stream\n",
                 claim_set_names().c_str());
    return 2;
  }
  if (argc == 2) {
    for (const ClaimRecords& c : set->claims()) write(c);
  } else {
    ClaimStream stream(*set->stream, kGeneratedSeed);
    for (long n = 0; n < count; ++n) write(stream.next());
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
