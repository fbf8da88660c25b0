// What the machine gives in parallel with no input or output: THREADS
// threads in one process, each pricing its own copy of the generated
// typical claims (records in memory) COUNT times. Prints the seconds from
// the start of the first thread to the end of the last, so that
// bench/tool_throughput.sh can read the tool's scaling against the
// machine's own in the same run:
//
//   kvpay_price_threads THREADS COUNT
//
// Exits 1 when a claim does not give the return code it is built for, 2 on
// a usage error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "claim_sets.h"

int main(int argc, char** argv) {
  using namespace kvpay::bench;
  const long threads = argc == 3 ? std::strtol(argv[1], nullptr, 10) : 0;
  const long count = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  if (threads <= 0 || threads > 4096 || count <= 0) {
    std::fprintf(stderr, "usage: kvpay_price_threads THREADS COUNT\n");
    return 2;
  }
  // Each thread its own claims, built before the clock starts.
  const ClaimSet& set = *find_claim_set("generated-typical");
  std::vector<std::vector<ClaimRecords>> sets(static_cast<std::size_t>(threads), set.claims());
  if (!all_expected(sets.front(), set)) {
    std::fprintf(stderr, "kvpay_price_threads: a generated typical claim gives another code\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  {
    std::vector<std::jthread> workers;
    for (auto& claims : sets)
      workers.emplace_back([&claims, count] {
        for (long n = 0; n < count; ++n)
          claims[static_cast<std::size_t>(n) % claims.size()].price();
      });
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("%.3f\n", seconds.count());
  return 0;
}
