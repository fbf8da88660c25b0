// Storing exact results: round half up on the magnitude, truncation, the
// low digits kept on overflow with the loss reported, and the division rule.
#include "decimal/store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decimal/read.h"

namespace kvpay::detail {
namespace {

// 595.09 x 0.75665 x 1.0000, exactly.
constexpr Decimal<14, 11> kIndexShareProduct{45027484850000};

// A store's result beside the one worked out by hand.
struct StoreCase {
  const char* what;
  Stored got;
  // The magnitude in units of the target's last decimal; the sign is not stored.
  std::int64_t units;
  // True when digits were cut off at the top; decimals rounded or truncated away do not count.
  bool lost;
};

void expect_stores(const std::vector<StoreCase>& cases) {
  for (const StoreCase& c : cases) {
    EXPECT_EQ(c.got.units, c.units) << c.what;
    EXPECT_EQ(c.got.lost, c.lost) << c.what;
  }
}

// Storing 45027484850000 (scale 11) with 5 decimals drops six digits: 45027484.85 becomes
// 45027485. Because rounding works on the magnitude, -12.345 gives 1235 just as 12.345 does, and a
// negative half moves away from zero.
TEST(RoundTo, HalfUpOnTheMagnitude) {
  expect_stores({
      {"450.27485", round_to<9, 5>(kIndexShareProduct), 45027485, false},
      {"450.27", round_to<9, 2>(kIndexShareProduct), 45027, false},
      {"exactly halfway: up", round_to<4, 2>(Decimal<5, 3>{12345}), 1235, false},
      {"below halfway", round_to<4, 2>(Decimal<5, 3>{12344}), 1234, false},
      {"away from zero", round_to<4, 2>(Decimal<5, 3>{-12345}), 1235, false},
      {"negative below halfway", round_to<4, 2>(Decimal<5, 3>{-12344}), 1234, false},
      // 0.75665 x -1.0234: the rounded magnitude.
      {"0.75665 x -1.0234", round_to<6, 5>(Decimal<9, 9>{-774355610}), 77436, false},
      {"fewer decimals than the field", round_to<5, 2>(Decimal<2, 0>{12}), 1200, false},
      {"same scale", round_to<5, 2>(Decimal<5, 2>{12345}), 12345, false},
      {"zero", round_to<3, 2>(Decimal<1, 7>{0}), 0, false},
      {"a 38-digit bound", round_to<9, 2>(Decimal<38, 11>{kIndexShareProduct.units}), 45027, false},
  });
}

// 7.5 units of the last kept place rounds to 8, one unit of the last
// discarded place less rounds to 7.
template <int Dropped>
void expect_rounding_constant() {
  // With Dropped = 1 this is 75 at scale 3: 75 rounds to 8 and 74 to 7 at scale 2. Dropped must be
  // at least 1, because the half is built from kPow10[Dropped - 1].
  const auto half = Decimal<3 + Dropped, 2 + Dropped>{
      static_cast<std::int64_t>(7 * kPow10[Dropped] + 5 * kPow10[Dropped - 1])};
  EXPECT_EQ((round_to<3, 2>(half).units), 8) << Dropped;
  EXPECT_EQ((round_to<3, 2>(decltype(half){half.units - 1}).units), 7) << Dropped;
  EXPECT_EQ((round_to<3, 2>(decltype(half){-half.units}).units), 8) << Dropped;
}

// The scale is part of the type, so each count of dropped digits needs its own instantiation and
// cannot be a row in a table.
TEST(RoundTo, EachRoundingConstantOfTheCalculation) {
  expect_rounding_constant<1>();
  expect_rounding_constant<2>();
  expect_rounding_constant<3>();
  expect_rounding_constant<5>();
  expect_rounding_constant<6>();
  expect_rounding_constant<7>();
  expect_rounding_constant<9>();
}

// Rounding comes before the width is checked. 99.995 becomes 10000 hundredths, which is 0 with a
// loss in four digits but fits in five. When digits are lost the stored value is the remainder
// modulo 10^width: 1234567 into five digits leaves 34567, and 2^62 = 4611686018427387904 into nine
// leaves 427387904.
TEST(RoundTo, OverflowKeepsTheLowDigitsAndReportsTheLoss) {
  expect_stores({
      {"the largest value that fits", round_to<5, 2>(Decimal<5, 2>{99999}), 99999, false},
      {"one more", round_to<5, 2>(Decimal<6, 2>{100000}), 0, true},
      {"low digits kept", round_to<5, 2>(Decimal<7, 2>{1234567}), 34567, true},
      {"negative, low digits kept", round_to<5, 2>(Decimal<7, 2>{-1234567}), 34567, true},
      {"rounding carries into a fifth digit", round_to<4, 2>(Decimal<5, 3>{99995}), 0, true},
      {"the carry fits", round_to<5, 2>(Decimal<5, 3>{99995}), 10000, false},
      {"10,000,000.00 into 9 digits", round_to<9, 2>(Decimal<13, 5>{1000000000000}), 0, true},
      {"a wide value's low digits", round_to<9, 2>(Decimal<20, 2>{wide{1} << 62}), 427387904, true},
  });
}

// The decimals go first and the width is applied to what remains. 999.99999 is cut to 99999
// hundredths, whose low three digits are 999; rounding would have reached 100000 and left 0.
TEST(TruncateTo, DropsSurplusDecimalsTowardZero) {
  expect_stores({
      {"450.27484", truncate_to<9, 5>(kIndexShareProduct), 45027484, false},
      {"19.999", truncate_to<4, 2>(Decimal<5, 3>{19999}), 1999, false},
      {"-19.999", truncate_to<4, 2>(Decimal<5, 3>{-19999}), 1999, false},
      {"fewer decimals", truncate_to<5, 2>(Decimal<2, 0>{12}), 1200, false},
      {"low digits kept", truncate_to<5, 2>(Decimal<7, 2>{1234567}), 34567, true},
      {"999.99999 keeps 999", truncate_to<3, 2>(Decimal<8, 5>{99999999}), 999, true},
      // -1.0234 ("01023t") into an unsigned field of the same scale: its magnitude.
      {"signed area index", truncate_to<6, 4>(Decimal<6, 4>{read_signed("01023t", 6)}), 10234,
       false},
  });
}

// The divisor is a plain integer with no scale, so the quotient is in hundredths like the
// dividend. 10004 / 8 = 1250.5 is exactly halfway and gives 1251, while 10001 / 8 = 1250.125 gives
// 1250. A negative dividend yields the magnitude, as -10000 / 3 shows with 3333.
TEST(DivideRounded, QuotientRoundedHalfUpToTheTarget) {
  using Amount = Decimal<9, 2>;
  const struct {
    const char* what;
    Amount dividend;
    std::int64_t divisor;
    std::int64_t units;  // 2 decimals
    bool lost;
  } cases[] = {
      {"100.00 / 3 = 33.33", {10000}, 3, 3333, false},
      {"100.00 / 8 = 12.50", {10000}, 8, 1250, false},
      {"12.50125", {10001}, 8, 1250, false},
      {"12.505: halfway, up", {10004}, 8, 1251, false},
      {"0.005", {1}, 2, 1, false},
      {"0.01666...", {5}, 3, 2, false},
      {"0.666...", {200}, 3, 67, false},
      {"zero", {0}, 5, 0, false},
      {"the magnitude, as every store", {-10000}, 3, 3333, false},
      {"the largest amount", {999999999}, 1, 999999999, false},
  };
  // Both fields are checked on every row, so a correct quotient with a false report of loss still
  // fails.
  for (const auto& c : cases) {
    const Stored s = divide_rounded<9, 2>(c.dividend, c.divisor);
    EXPECT_EQ(s.units, c.units) << c.what;
    EXPECT_EQ(s.lost, c.lost) << c.what;
  }
  // The low 9 digits, loss reported.
  const Stored s = divide_rounded<9, 2>(Decimal<11, 2>{99999999999}, 1);
  // The low nine digits of 99999999999 equal the largest amount that fits, so only the lost flag
  // tells this overflow from an exact store of 9,999,999.99.
  EXPECT_EQ(s.units, 999999999);
  EXPECT_TRUE(s.lost);
}

}  // namespace
}  // namespace kvpay::detail
