// The store rules take 64-bit arithmetic for the values that allow it and
// 128-bit arithmetic for the rest; both must give what the rules give. Each
// result is compared with the rules applied in the plainest way, in 128
// bits, for values on both sides of every boundary of the 64-bit form, at
// every scale a 38-digit value can have.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "decimal/store.h"

namespace kvpay::detail {
namespace {

Stored plain_rule(wide units, int scale, int width, int decimals, bool round) {
  unsigned __int128 m = static_cast<unsigned __int128>(units < 0 ? -units : units);
  if (scale > decimals) {
    const int drop = scale - decimals;
    if (round) m += static_cast<unsigned __int128>(5 * kPow10[drop - 1]);
    m /= static_cast<unsigned __int128>(kPow10[drop]);
  } else {
    m *= static_cast<unsigned __int128>(kPow10[decimals - scale]);
  }
  const auto limit = static_cast<unsigned __int128>(kPow10[width]);
  return {static_cast<std::int64_t>(m % limit), m >= limit};
}

std::vector<wide> magnitudes() {
  std::vector<wide> out;
  for (int bits : {0, 20, 40, 61, 62, 63, 64, 65, 80, 100, 120}) {
    const wide p = wide{1} << bits;
    for (wide d : {wide{-1}, wide{0}, wide{1}}) out.push_back(p + d);
  }
  for (int n : {9, 17, 18, 19, 20, 27, 36}) {
    out.push_back(kPow10[n] - 1);
    out.push_back(5 * kPow10[n - 1]);  // a half at every drop
    out.push_back(kPow10[n] + 5 * kPow10[n - 1] - 1);
  }
  return out;
}

// Every magnitude of both signs at scale S, into W digits of Dec decimals.
template <int S, int W, int Dec>
void expect_same_as_the_rule(const std::vector<wide>& values) {
  for (wide m : values) {
    // Appending decimals stays within 128 bits for these values.
    if (m < 0 || (Dec > S && m > kPow10[30])) continue;
    for (wide units : {m, -m}) {
      const Decimal<38, S> v{units};
      for (bool round : {true, false}) {
        const Stored got = round ? round_to<W, Dec>(v) : truncate_to<W, Dec>(v);
        const Stored want = plain_rule(units, S, W, Dec, round);
        ASSERT_EQ(got.units, want.units)
            << static_cast<double>(units) << " scale " << S << " into " << W << "," << Dec;
        ASSERT_EQ(got.lost, want.lost) << static_cast<double>(units) << " scale " << S;
      }
    }
  }
}

template <int S>
void expect_every_field(const std::vector<wide>& values) {
  [&]<int... W>(std::integer_sequence<int, W...>) {
    ((expect_same_as_the_rule<S, W, 0>(values), expect_same_as_the_rule<S, W, 2>(values),
      expect_same_as_the_rule<S, W, 5>(values)),
     ...);
  }
  (std::integer_sequence<int, 3, 9, 12>{});
}

TEST(StoreRules, SameResultEitherSideOfTheSixtyFourBitForm) {
  const std::vector<wide> values = magnitudes();
  [&]<int... S>(std::integer_sequence<int, S...>) { (expect_every_field<S>(values), ...); }
  (std::make_integer_sequence<int, 39>{});
}

}  // namespace
}  // namespace kvpay::detail
