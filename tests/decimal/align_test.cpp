// Aligning scaled integers, and sums, differences and products of values
// of different scales.
#include "decimal/align.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "decimal/read.h"
#include "decimal/store.h"

namespace kvpay::detail {
namespace {

// Writes the number out in decimal so that failures can show it; ten to the 38th and the 27-digit
// product below do not fit in 64 bits.
std::string text(wide n) {
  if (n == 0) return "0";
  const bool negative = n < 0;
  std::string s;
  // Division truncates toward zero, so a negative number leaves remainders of 0 to -9, and each is
  // negated by itself: -26675 gives 5 first, then 7. Negating the whole number first would
  // overflow for the smallest value.
  for (; n != 0; n /= 10)
    s.insert(s.begin(), static_cast<char>('0' + (negative ? -(n % 10) : n % 10)));
  return negative ? "-" + s : s;
}

struct AlignCase {
  Scaled value;
  int scale;
  wide aligned;
};

TEST(Align, MultipliesByTheMissingPowerOfTen) {
  // From scale 2 to scale 5 the units gain three zeros: 12345 becomes 12345000. Ten to the 38th is
  // the largest power of ten a signed 128-bit integer can hold.
  const std::vector<AlignCase> cases = {
      {{12345, 2}, 5, 12345000}, {{12345, 2}, 2, 12345},
      {{-10234, 4}, 5, -102340}, {{0, 0}, 20, 0},
      {{1, 0}, 38, kPow10[38]},  {{595090, 3}, 15, wide{595090} * 1000000000000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text(align(c.value, c.scale)), text(c.aligned))
        << text(c.value.units) << " at " << c.value.scale << " to " << c.scale;
}

struct SumCase {
  Scaled a, b;
  Scaled sum, difference;
};

TEST(SumAndDifference, AlignToTheLargerScale) {
  // For -1.0234 + 0.75665, -10234 is aligned to -102340 and 75665 added, giving -26675 at scale 5.
  // The scale is checked as well as the units, since 1750 at scale 3 would be the same amount as
  // 175 at scale 2.
  const std::vector<SumCase> cases = {
      {{15, 1}, {25, 2}, {175, 2}, {125, 2}},                // 1.5 and 0.25
      {{25, 2}, {15, 1}, {175, 2}, {-125, 2}},               // order only changes the sign
      {{10000, 4}, {1000, 4}, {11000, 4}, {9000, 4}},        // 1 + facility ratio
      {{10000, 2}, {12345, 4}, {1012345, 4}, {987655, 4}},   // 100.00 and 1.2345
      {{-10234, 4}, {75665, 5}, {-26675, 5}, {-178005, 5}},  // a negative operand
      {{999999999, 2}, {1, 2}, {1000000000, 2}, {999999998, 2}},
  };
  for (const auto& c : cases) {
    const Scaled sum = c.a + c.b;
    const Scaled difference = c.a - c.b;
    EXPECT_EQ(text(sum.units), text(c.sum.units));
    EXPECT_EQ(sum.scale, c.sum.scale);
    EXPECT_EQ(text(difference.units), text(c.difference.units));
    EXPECT_EQ(difference.scale, c.difference.scale);
  }
}

TEST(Product, ScalesAddAndNothingIsRounded) {
  // 595.09 x 0.75665 x 1.0000 = 450.27484850000 exactly.
  const Scaled p = Scaled{59509, 2} * Scaled{75665, 5} * Scaled{10000, 4};
  EXPECT_EQ(text(p.units), "45027484850000");
  // The decimals add up as 2 + 5 + 4, and trailing zeros are kept.
  EXPECT_EQ(p.scale, 11);
  // The widest product of the calculation keeps all 27 digits.
  const Scaled wide_product = Scaled{999999999, 2} * Scaled{999999, 5} * Scaled{999, 2} *
                              Scaled{999, 2} * Scaled{999, 2} * Scaled{999, 2};
  EXPECT_EQ(text(wide_product.units), "996004998998998999004996001");
  EXPECT_EQ(wide_product.scale, 15);
}

struct AmountSumCase {
  std::array<const char*, 4> amounts;  // 9 digits, 2 decimals
  const char* stored;
  bool fits;
};

TEST(SumOfAmounts, KeepsTheLowNineDigitsAndReportsTheLoss) {
  const std::vector<AmountSumCase> cases = {
      {{"300000000", "300000000", "300000000", "099999999"}, "999999999", true},
      {{"250000000", "250000000", "250000000", "250000000"}, "000000000", false},  // 10,000,000.00
      {{"999999999", "000000001", "000000000", "000000000"}, "000000000", false},
      {{"250000000", "250000000", "250000000", "250000123"}, "000000123", false},
      {{"999999999", "999999999", "999999999", "999999999"}, "999999996", false},
  };
  for (const auto& c : cases) {
    // The running total may pass nine digits; only the store cuts it, so 1,000,000,123 units leave
    // "000000123" and report false. Both scales are 2, so no rounding takes part.
    Scaled total{0, 2};
    for (const char* amount : c.amounts) total = total + Scaled{read(amount, 9), 2};
    char field[9];
    EXPECT_EQ(store_rounded(field, 9, 2, total), c.fits) << text(total.units);
    // The field is written even when the amount does not fit, and it has no terminator, hence the
    // explicit length.
    EXPECT_EQ(std::string(field, 9), c.stored) << text(total.units);
  }
}

}  // namespace
}  // namespace kvpay::detail
