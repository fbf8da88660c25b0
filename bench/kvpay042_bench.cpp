// KVPAY042 on the claim sets of claim_sets.h, one claim per iteration: each
// set's claims taken in turn, and beside them each generated set's stream of
// kDistinctCount distinct claims, which no branch predictor can learn. The
// stream is drawn in batches with the clock stopped, so that memory stays
// small and only the pricing is timed.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "claim_sets.h"

namespace kvpay::bench {
namespace {

void price_in_turn(benchmark::State& state, const ClaimSet& set) {
  std::vector<ClaimRecords> claims = set.claims();
  if (!all_expected(claims, set)) {
    state.SkipWithError("a claim does not give the return code it was built for");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(claims[next].price());
    benchmark::ClobberMemory();
    if (++next == claims.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void price_distinct(benchmark::State& state, const ClaimSet& set) {
  constexpr std::size_t kBatch = 4096;
  ClaimStream stream(*set.stream, kGeneratedSeed);
  std::vector<ClaimRecords> batch;
  std::size_t next = 0;
  bool expected = true;
  for (auto _ : state) {
    if (next == batch.size()) {
      state.PauseTiming();
      for (const ClaimRecords& c : batch) expected = expected && set.expected(c.return_code());
      batch.clear();
      while (batch.size() < kBatch) batch.push_back(stream.next());
      next = 0;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(batch[next].price());
    benchmark::ClobberMemory();
    ++next;
  }
  batch.resize(next);
  for (const ClaimRecords& c : batch) expected = expected && set.expected(c.return_code());
  if (!expected) state.SkipWithError("a claim does not give a return code it was built for");
  state.SetItemsProcessed(state.iterations());
}

const int registered = [] {
  for (const ClaimSet& set : claim_sets()) {
    benchmark::RegisterBenchmark(("repeated/" + std::string(set.name)).c_str(),
                                 [&set](benchmark::State& s) { price_in_turn(s, set); });
    if (set.stream)
      benchmark::RegisterBenchmark(("distinct/" + std::string(set.name)).c_str(),
                                   [&set](benchmark::State& s) { price_distinct(s, set); })
          ->Iterations(kDistinctCount);
  }
  return 0;
}();

}  // namespace
}  // namespace kvpay::bench

BENCHMARK_MAIN();
