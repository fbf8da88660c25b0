// Claims drawn at random for the benchmarks, beside the fixed sets of
// bench_claims.h: a fixed set of eight claims can miss where the
// instructions of a real mix go (larger amounts, other codes, other
// factors), and a set taken in turn lets the processor learn its branches,
// so the budgets are measured on long streams of claims drawn from the
// ranges that files of claims hold, each claim drawn anew. A seed fixes the
// draw: the same seed always gives the same claims, on any machine and with
// any compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "claim_records.h"

namespace kvpay::bench {

enum class Mix {
  // Stays of 1 to 8 days, two or three codes (some selecting a category,
  // some in the principal table, some neither), group codes in and out of
  // the group table, the four blends in turn, amounts of any size up to
  // those of a large file, and no outlier payment: the outlier step is
  // either skipped (status "30" without 'Y') or finds the estimated cost
  // below the threshold. Each returns "00".
  typical,
  // Stays of 22 to 60 days (so both stay passes run past the day scale), six
  // to eight codes selecting categories, one or two second codes (C6 often
  // selected), the four blends in turn, and an estimated cost far above the
  // threshold, so that an outlier payment is made. Each returns "02".
  heavy,
  // The mix of the tool's own claim generator (tests/tools/gen_claims.py),
  // its shares drawn here: up to eight codes (four on average) and up to two
  // second codes from its lists, stays of 1 to 9, 10 to 21 or 22 to 60 days
  // in equal shares, status "30" on 30% of the claims and an outlier
  // indicator on half, charges up to 120,000.00, and a few claims that an
  // edit rejects (age or stay 0, blend "5", the exclusion indicator). The
  // other fields as the mixes above draw them. Any of the routine's return
  // codes.
  tool,
};

// splitmix64: small, fast, and the same sequence everywhere (the standard
// library's distributions may differ between implementations).
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  // A whole number from low to high, both included.
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
  }
  // True with a chance of percent in 100.
  bool chance(int percent) { return between(1, 100) <= percent; }
  // True with a chance of per_mille in 1000.
  bool chance_per_mille(int per_mille) { return between(1, 1000) <= per_mille; }

 private:
  std::uint64_t state_;
};

// An endless stream of claims of one mix, each drawn anew.
class ClaimStream {
 public:
  ClaimStream(Mix mix, std::uint64_t seed) : mix_(mix), draw_(seed) {}
  ClaimRecords next();

 private:
  Mix mix_;
  Draw draw_;
  std::size_t number_ = 0;
};

// The first `count` claims of the stream of `mix` drawn with `seed`.
std::vector<ClaimRecords> generated_claims(Mix mix, std::size_t count, std::uint64_t seed);

// The sizes of the generated sets taken in turn, the length of the distinct
// streams, and the seed that the benchmarks and bench/instructions.sh use.
inline constexpr std::size_t kGeneratedTypicalCount = 1000;
inline constexpr std::size_t kGeneratedHeavyCount = 100;
inline constexpr std::size_t kDistinctCount = 1000000;
inline constexpr std::uint64_t kGeneratedSeed = 1;

}  // namespace kvpay::bench
