// The store rules take 64-bit arithmetic for the values that allow it and
// 128-bit arithmetic for the rest; both must give what the rules give. Each
// result is compared with the rules applied in the plainest way, in 128
// bits, for values on both sides of every boundary of the 64-bit form.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decimal/store.h"

namespace kvpay::detail {
namespace {

Stored plain_rule(Scaled v, int width, int decimals, bool round) {
  unsigned __int128 m = static_cast<unsigned __int128>(v.units < 0 ? -v.units : v.units);
  if (v.scale > decimals) {
    const int drop = v.scale - decimals;
    if (round) m += static_cast<unsigned __int128>(5 * kPow10[drop - 1]);
    m /= static_cast<unsigned __int128>(kPow10[drop]);
  } else {
    m *= static_cast<unsigned __int128>(kPow10[decimals - v.scale]);
  }
  const auto limit = static_cast<unsigned __int128>(kPow10[width]);
  return {static_cast<std::int64_t>(m % limit), m >= limit};
}

TEST(StoreRules, SameResultEitherSideOfTheSixtyFourBitForm) {
  std::vector<wide> magnitudes;
  for (int bits : {0, 20, 40, 61, 62, 63, 64, 65, 80, 100, 120}) {
    const wide p = wide{1} << bits;
    for (wide d : {wide{-1}, wide{0}, wide{1}}) magnitudes.push_back(p + d);
  }
  for (int n : {9, 17, 18, 19, 20, 27, 36}) {
    magnitudes.push_back(kPow10[n] - 1);
    magnitudes.push_back(5 * kPow10[n - 1]);  // a half at every drop
    magnitudes.push_back(kPow10[n] + 5 * kPow10[n - 1] - 1);
  }
  for (wide m : magnitudes) {
    if (m < 0) continue;
    for (wide units : {m, -m}) {
      for (int scale = 0; scale <= 38; ++scale) {
        for (int decimals : {0, 2, 5}) {
          // Appending decimals stays within 128 bits for these values.
          if (decimals > scale && m > kPow10[30]) continue;
          for (int width : {3, 9, 12}) {
            const Scaled v{units, scale};
            for (bool round : {true, false}) {
              const Stored got =
                  round ? round_to(v, width, decimals) : truncate_to(v, width, decimals);
              const Stored want = plain_rule(v, width, decimals, round);
              ASSERT_EQ(got.units, want.units) << static_cast<double>(units) << " scale " << scale
                                               << " into " << width << "," << decimals;
              ASSERT_EQ(got.lost, want.lost) << static_cast<double>(units) << " scale " << scale;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kvpay::detail
