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

// Expects n >= 0, since a negative remainder would give characters below '0'. The do loop runs
// once for zero, so it prints "0".
std::string text(wide n) {
  std::string s;
  do s.insert(s.begin(), static_cast<char>('0' + n % 10));
  while ((n /= 10) != 0);
  return s;
}

// A negative n would wrap modulo 2^128 to a huge value, so callers keep n at zero or above when
// the number itself matters.
BigUnsigned big(wide n) { return BigUnsigned(static_cast<unsigned __int128>(n)); }

// True when result (at scale 18) is within one unit of (units / 10^scale)^(p/q).
bool within_one_unit(wide units, int scale, unsigned p, unsigned q, wide result) {
  // For 4^(1/2) at scale 0, exact is 4 * 10^36 and a result of 2 * 10^18 is bracketed by (2 *
  // 10^18 - 1)^2 and (2 * 10^18 + 1)^2. Both comparisons are strict, so a power that is a whole
  // number of units passes only with that very number.
  const BigUnsigned exact = power_of(big(units), p) * power_of(big(10), 18 * q);
  const BigUnsigned result_scale = power_of(big(10), static_cast<unsigned>(scale) * p);
  // A result of 0 wraps to 2^128 - 1 here and fails this comparison for the bases used in these
  // tests, so a power wrongly reported as outside the domain is caught.
  return power_of(big(result - 1), q) * result_scale < exact &&
         exact < power_of(big(result + 1), q) * result_scale;
}

TEST(BigUnsigned, MultipliesWithCarriesAndCompares) {
  const unsigned __int128 all_ones = ~std::uint64_t{0};
  // The largest limb squared still fits 128 bits, so built-in arithmetic supplies the expected
  // value.
  EXPECT_EQ(BigUnsigned(all_ones) * BigUnsigned(all_ones), BigUnsigned(all_ones * all_ones));
  EXPECT_EQ(power_of(big(10), 38), big(kPow10[38]));
  EXPECT_EQ(power_of(big(2), 200) * power_of(big(5), 200), power_of(big(10), 200));
  // 1000^137 * 10 is 10^411 * 10, reached through different squarings than 10^412.
  EXPECT_EQ(power_of(big(10), 412), power_of(big(1000), 137) * big(10));
  EXPECT_LT(power_of(big(689), 200), power_of(big(689), 200) * big(2));
  EXPECT_GT(power_of(big(691), 200), power_of(big(689), 200));
  EXPECT_LT(power_of(big(3), 400), power_of(big(9), 200) * big(2));
  EXPECT_EQ(power_of(big(3), 400), power_of(big(9), 200));
}

// A power taken at the bounds of its operands' types, with the exponent as
// a reduced fraction p / q for the check.
struct PowerCase {
  wide base;
  int base_scale;
  // Must equal the exponent passed to power(), as 103/200 equals 0.5150. Reducing it keeps the
  // check affordable, because the result is raised to the power q.
  unsigned p, q;
  Power result;
};
// Takes the scale from the base's type, so the check and power() work on the same value.
template <int DB, int SB, int DE, int SE>
PowerCase power_case(Decimal<DB, SB> base, Decimal<DE, SE> exponent, unsigned p, unsigned q) {
  return {base.units, SB, p, q, power(base, exponent)};
}

TEST(Power, WithinOneUnitOfTheExactPower) {
  const PowerCase cases[] = {
      power_case(Decimal<1, 0>{4}, Decimal<1, 1>{5}, 1, 2),       // exactly 2
      power_case(Decimal<3, 2>{625}, Decimal<1, 1>{5}, 1, 2),     // exactly 2.5
      power_case(Decimal<4, 2>{1024}, Decimal<2, 2>{50}, 1, 2),   // exactly 3.2
      power_case(Decimal<5, 4>{50625}, Decimal<2, 2>{25}, 1, 4),  // exactly 1.5
      power_case(Decimal<2, 0>{11}, Decimal<1, 0>{1}, 1, 1),      // the largest: 11
      power_case(Decimal<6, 4>{109999}, Decimal<5, 4>{10000}, 1, 1),
      power_case(Decimal<5, 4>{10000}, Decimal<4, 4>{5150}, 103, 200),  // a base of 1
      power_case(Decimal<1, 0>{3}, Decimal<1, 4>{0}, 0, 1),             // an exponent of 0
      power_case(Decimal<1, 0>{2}, Decimal<1, 1>{5}, 1, 2),
      power_case(Decimal<2, 0>{10}, Decimal<1, 1>{1}, 1, 10),
      power_case(Decimal<1, 0>{7}, Decimal<3, 3>{333}, 333, 1000),
      power_case(Decimal<1, 0>{3}, Decimal<3, 3>{999}, 999, 1000),
      // Operands at 18 decimals.
      power_case(Decimal<1, 0>{2}, Decimal<18, 18>{125000000000000000}, 1, 8),
      power_case(Decimal<19, 18>{1414213562373095049}, Decimal<1, 1>{5}, 1, 2),
      power_case(Decimal<20, 18>{wide{10999999999999999999ULL}}, Decimal<4, 4>{5150}, 103, 200),
      power_case(Decimal<19, 18>{1000000000000000001}, Decimal<4, 4>{5150}, 103, 200),
  };
  for (const auto& c : cases)
    EXPECT_TRUE(within_one_unit(c.base, c.base_scale, c.p, c.q, c.result.units))
        << text(c.base) << "e-" << c.base_scale << " ^ " << c.p << "/" << c.q << " gave "
        << text(c.result.units) << "e-18";
}

TEST(Power, RatioExponentAcrossTheBasesWithinOneUnit) {
  std::vector<wide> bases;
  for (wide b = 10000; b <= 109999; b += 97) bases.push_back(b);
  // Steps of 97 from 10000 end at 109910, so the top base, 10.9999, is added by hand.
  bases.push_back(109999);
  for (const wide b : bases) {
    const Power r = power(Decimal<6, 4>{static_cast<std::int64_t>(b)}, Decimal<4, 4>{5150});
    EXPECT_TRUE(within_one_unit(b, 4, 103, 200, r.units))
        << text(b) << "e-4 gave " << text(r.units) << "e-18";
  }
}

TEST(Power, ExponentJustBelowOne) {
  // As a reduced fraction this has q = 10^18, far too large for within_one_unit, so the expected
  // digits are written out. To first order 11^(1 - 10^-18) is 11 - 11 * ln(11) * 10^-18, about
  // 26.4 units below 11, which rounds to the ...974 expected.
  constexpr Decimal<18, 18> kJustBelowOne{999999999999999999};
  EXPECT_EQ(text(power(Decimal<2, 0>{11}, kJustBelowOne).units), "10999999999999999974");
  EXPECT_EQ(text(power(Decimal<2, 0>{10}, kJustBelowOne).units), "9999999999999999977");
}

TEST(Power, ExactForABaseOrExponentOfOneOrZero) {
  const wide one = kPow10[kPowerScale];
  EXPECT_EQ(text(power(Decimal<1, 0>{1}, Decimal<4, 4>{5150}).units), text(one));
  EXPECT_EQ(text(power(Decimal<5, 4>{10000}, Decimal<1, 0>{1}).units), text(one));
  EXPECT_EQ(text(power(Decimal<1, 0>{7}, Decimal<1, 0>{0}).units), text(one));
  EXPECT_EQ(text(power(Decimal<2, 0>{11}, Decimal<1, 0>{1}).units), text(11 * one));
}

// The cases sit one unit outside the bounds where they can: 0.9999 and 11.0001 for the base,
// 1.0001 and -0.0001 for the exponent. The bounds themselves are accepted in the tests above. Zero
// cannot be mistaken for a real power, since a base of at least 1 with an exponent of at least 0
// gives at least 1.
TEST(Power, OutsideTheDomainGivesZero) {
  const struct {
    const char* what;
    Power result;
  } cases[] = {
      {"base below 1", power(Decimal<5, 4>{9999}, Decimal<4, 4>{5150})},
      {"base above 11", power(Decimal<6, 4>{110001}, Decimal<4, 4>{5150})},
      {"base zero", power(Decimal<1, 0>{0}, Decimal<4, 4>{5150})},
      {"negative base", power(Decimal<5, 4>{-20000}, Decimal<4, 4>{5150})},
      {"exponent above 1", power(Decimal<5, 4>{20000}, Decimal<5, 4>{10001})},
      {"negative exponent", power(Decimal<5, 4>{20000}, Decimal<1, 4>{-1})},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.result.units), "0") << c.what;
}

}  // namespace
}  // namespace kvpay::detail
