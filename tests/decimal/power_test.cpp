// The fractional power at its full 18 decimals, checked exactly: for a base
// U / 10^s and an exponent p / q, the result R / 10^18 lies within one unit
// of the exact power when
//   (R - 1)^q * 10^(s p)  <  U^p * 10^(18 q)  <  (R + 1)^q * 10^(s p).
#include "decimal/power.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "big_unsigned.h"

namespace kvpay::detail {
namespace {

using test::BigUnsigned;
using test::power_of;

std::string text(wide n) {
  std::string s;
  do s.insert(s.begin(), static_cast<char>('0' + n % 10));
  while ((n /= 10) != 0);
  return s;
}

BigUnsigned big(wide n) { return BigUnsigned(static_cast<unsigned __int128>(n)); }

// True when result (at scale 18) is within one unit of (units / 10^scale)^(p/q).
bool within_one_unit(wide units, int scale, unsigned p, unsigned q, wide result) {
  const BigUnsigned exact = power_of(big(units), p) * power_of(big(10), 18 * q);
  const BigUnsigned result_scale = power_of(big(10), static_cast<unsigned>(scale) * p);
  return power_of(big(result - 1), q) * result_scale < exact &&
         exact < power_of(big(result + 1), q) * result_scale;
}

TEST(BigUnsigned, MultipliesWithCarriesAndCompares) {
  const unsigned __int128 all_ones = ~std::uint64_t{0};
  EXPECT_EQ(BigUnsigned(all_ones) * BigUnsigned(all_ones), BigUnsigned(all_ones * all_ones));
  EXPECT_EQ(power_of(big(10), 38), big(kPow10[38]));
  EXPECT_EQ(power_of(big(2), 200) * power_of(big(5), 200), power_of(big(10), 200));
  EXPECT_EQ(power_of(big(10), 412), power_of(big(1000), 137) * big(10));
  EXPECT_LT(power_of(big(689), 200), power_of(big(689), 200) * big(2));
  EXPECT_GT(power_of(big(691), 200), power_of(big(689), 200));
  EXPECT_LT(power_of(big(3), 400), power_of(big(9), 200) * big(2));
  EXPECT_EQ(power_of(big(3), 400), power_of(big(9), 200));
}

struct PowerCase {
  Scaled base;
  Scaled exponent;
  unsigned p, q;  // the exponent as a reduced fraction
};

TEST(Power, WithinOneUnitOfTheExactPower) {
  const std::vector<PowerCase> cases = {
      {{4, 0}, {5, 1}, 1, 2},       // exactly 2
      {{625, 2}, {5, 1}, 1, 2},     // exactly 2.5
      {{1024, 2}, {50, 2}, 1, 2},   // exactly 3.2
      {{50625, 4}, {25, 2}, 1, 4},  // exactly 1.5
      {{11, 0}, {1, 0}, 1, 1},      // the largest base and exponent: 11
      {{109999, 4}, {10000, 4}, 1, 1},
      {{10000, 4}, {5150, 4}, 103, 200},  // a base of 1
      {{3, 0}, {0, 4}, 0, 1},             // an exponent of 0
      {{2, 0}, {5, 1}, 1, 2},
      {{10, 0}, {1, 1}, 1, 10},
      {{7, 0}, {333, 3}, 333, 1000},
      {{3, 0}, {999, 3}, 999, 1000},
      {{2, 0}, {125000000000000000, 18}, 1, 8},   // an exponent at 18 decimals
      {{1414213562373095049, 18}, {5, 1}, 1, 2},  // a base at 18 decimals
      {{10999999999999999999ULL, 18}, {5150, 4}, 103, 200},
      {{1000000000000000001, 18}, {5150, 4}, 103, 200},
  };
  for (const auto& c : cases) {
    const Scaled r = power(c.base, c.exponent);
    EXPECT_EQ(r.scale, kPowerScale);
    EXPECT_TRUE(within_one_unit(c.base.units, c.base.scale, c.p, c.q, r.units))
        << text(c.base.units) << "e-" << c.base.scale << " ^ " << c.p << "/" << c.q << " gave "
        << text(r.units) << "e-18";
  }
}

TEST(Power, RatioExponentAcrossTheBasesWithinOneUnit) {
  // Every 97th base of 1.0000 to 10.9999, and the last.
  std::vector<wide> bases;
  for (wide b = 10000; b <= 109999; b += 97) bases.push_back(b);
  bases.push_back(109999);
  for (const wide b : bases) {
    const Scaled r = power({b, 4}, {5150, 4});
    EXPECT_TRUE(within_one_unit(b, 4, 103, 200, r.units))
        << text(b) << "e-4 gave " << text(r.units) << "e-18";
  }
}

TEST(Power, ExponentJustBelowOne) {
  // 11 exp(-ln(11) 10^-18) = 11 - 26.3768...e-18, and 10 - 23.0259...e-18.
  EXPECT_EQ(text(power({11, 0}, {999999999999999999, 18}).units), "10999999999999999974");
  EXPECT_EQ(text(power({10, 0}, {999999999999999999, 18}).units), "9999999999999999977");
}

TEST(Power, ExactForABaseOrExponentOfOneOrZero) {
  const wide one = kPow10[kPowerScale];
  EXPECT_EQ(text(power({1, 0}, {5150, 4}).units), text(one));
  EXPECT_EQ(text(power({10000, 4}, {1, 0}).units), text(one));
  EXPECT_EQ(text(power({7, 0}, {0, 0}).units), text(one));
  EXPECT_EQ(text(power({11, 0}, {1, 0}).units), text(11 * one));
}

TEST(Power, OutsideTheDomainGivesZero) {
  const std::vector<std::pair<Scaled, Scaled>> cases = {
      {{9999, 4}, {5150, 4}},    // base below 1
      {{110001, 4}, {5150, 4}},  // base above 11
      {{0, 0}, {5150, 4}},       // base zero
      {{-20000, 4}, {5150, 4}},  // negative base
      {{20000, 4}, {10001, 4}},  // exponent above 1
      {{20000, 4}, {-1, 4}},     // negative exponent
      {{20000, 19}, {5150, 4}},  // scales outside 0 to 18
      {{20000, -1}, {5150, 4}},  // base scale -1
      {{20000, 4}, {5150, 19}},  // exponent scale 19
  };
  for (const auto& [base, exponent] : cases) {
    const Scaled r = power(base, exponent);
    EXPECT_EQ(text(r.units), "0") << text(base.units < 0 ? -base.units : base.units);
    EXPECT_EQ(r.scale, kPowerScale);
  }
}

}  // namespace
}  // namespace kvpay::detail
