// Claims drawn at random for the benchmarks, beside the fixed sets of
// bench_claims.h: a fixed set of eight claims can miss where the
// instructions of a real mix go (larger amounts, other codes, other
// factors), so the budgets are also measured on many claims drawn from the
// ranges that files of claims hold. A seed fixes the draw: the same seed
// always gives the same claims, on any machine and with any compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "claim_records.h"

namespace kvpay::bench {

// Typical claims: stays of 1 to 8 days, two or three codes (some selecting
// a category, some in the principal table, some neither), group codes in
// and out of the group table, the four blends in turn, amounts of any size
// up to those of a large file, and no outlier payment: the outlier step is
// either skipped (status "30" without 'Y') or finds the estimated cost below
// the threshold. Each returns "00".
std::vector<ClaimRecords> generated_typical_claims(std::size_t count, std::uint64_t seed);

// Heavy claims: stays of 22 to 60 days (so both stay passes run past the
// day scale), six to eight codes selecting categories, one or two second
// codes (C6 often selected), the four blends in turn, and an estimated
// cost far above the threshold, so that an outlier payment is made. Each
// returns "02".
std::vector<ClaimRecords> generated_heavy_claims(std::size_t count, std::uint64_t seed);

// The sizes and the seed the benchmarks and bench/instructions.sh use.
inline constexpr std::size_t kGeneratedTypicalCount = 1000;
inline constexpr std::size_t kGeneratedHeavyCount = 100;
inline constexpr std::uint64_t kGeneratedSeed = 1;

}  // namespace kvpay::bench
