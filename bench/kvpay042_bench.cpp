// KVPAY042 on the three fixed claim sets of bench_claims.h and the two
// generated ones of generated_claims.h: one claim per iteration, the claims
// of a set taken in turn.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "bench_claims.h"
#include "generated_claims.h"

namespace kvpay::bench {
namespace {

void price_in_turn(benchmark::State& state, std::vector<ClaimRecords> claims,
                   std::string_view code) {
  if (!all_give(claims, code)) {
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

void BM_TypicalMix(benchmark::State& state) {
  price_in_turn(state, typical_claims(), kTypicalCode);
}
void BM_HeavyClaim(benchmark::State& state) { price_in_turn(state, {heavy_claim()}, kHeavyCode); }
void BM_RejectedClaim(benchmark::State& state) {
  price_in_turn(state, {rejected_claim()}, kRejectedCode);
}

void BM_GeneratedTypical(benchmark::State& state) {
  price_in_turn(state, generated_typical_claims(kGeneratedTypicalCount, kGeneratedSeed),
                kTypicalCode);
}
void BM_GeneratedHeavy(benchmark::State& state) {
  price_in_turn(state, generated_heavy_claims(kGeneratedHeavyCount, kGeneratedSeed), kHeavyCode);
}

BENCHMARK(BM_TypicalMix);
BENCHMARK(BM_HeavyClaim);
BENCHMARK(BM_RejectedClaim);
BENCHMARK(BM_GeneratedTypical);
BENCHMARK(BM_GeneratedHeavy);

}  // namespace
}  // namespace kvpay::bench

BENCHMARK_MAIN();
