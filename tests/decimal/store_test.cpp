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
constexpr Scaled kIndexShareProduct = {45027484850000, 11};

struct StoreCase {
  Scaled value;
  int width, decimals;
  std::int64_t units;
  bool lost;
};

void expect_stores(const std::vector<StoreCase>& cases, Stored (*store)(Scaled, int, int)) {
  for (const auto& c : cases) {
    const Stored s = store(c.value, c.width, c.decimals);
    EXPECT_EQ(s.units, c.units) << static_cast<std::int64_t>(c.value.units) << " at "
                                << c.value.scale << " into " << c.width << "," << c.decimals;
    EXPECT_EQ(s.lost, c.lost) << static_cast<std::int64_t>(c.value.units) << " at " << c.value.scale
                              << " into " << c.width << "," << c.decimals;
  }
}

TEST(RoundTo, HalfUpOnTheMagnitude) {
  expect_stores(
      {
          {kIndexShareProduct, 9, 5, 45027485, false},  // 450.27485
          {kIndexShareProduct, 9, 2, 45027, false},     // 450.27
          {{12345, 3}, 4, 2, 1235, false},              // exactly halfway: up
          {{12344, 3}, 4, 2, 1234, false},
          {{-12345, 3}, 4, 2, 1235, false},  // away from zero on the signed value
          {{-12344, 3}, 4, 2, 1234, false},
          {{-774355610, 9}, 6, 5, 77436, false},  // 0.75665 x -1.0234: the rounded magnitude
          {{12, 0}, 5, 2, 1200, false},           // fewer decimals than the field: aligned
          {{12345, 2}, 5, 2, 12345, false},       // same scale: unchanged
          {{0, 7}, 3, 2, 0, false},
      },
      round_to);
}

TEST(RoundTo, EachRoundingConstantOfTheCalculation) {
  // 7.5 units of the last kept place rounds to 8, one unit of the last
  // discarded place less rounds to 7, for 1, 2, 3, 5, 6, 7 and 9 dropped
  // digits.
  for (int dropped : {1, 2, 3, 5, 6, 7, 9}) {
    const wide half = 7 * kPow10[dropped] + 5 * kPow10[dropped - 1];
    const int scale = 2 + dropped;
    EXPECT_EQ(round_to({half, scale}, 3, 2).units, 8) << dropped;
    EXPECT_EQ(round_to({half - 1, scale}, 3, 2).units, 7) << dropped;
    EXPECT_EQ(round_to({-half, scale}, 3, 2).units, 8) << dropped;
  }
}

TEST(RoundTo, OverflowKeepsTheLowDigitsAndReportsTheLoss) {
  expect_stores(
      {
          {{99999, 2}, 5, 2, 99999, false},  // the largest value that fits
          {{100000, 2}, 5, 2, 0, true},
          {{1234567, 2}, 5, 2, 34567, true},
          {{-1234567, 2}, 5, 2, 34567, true},
          {{99995, 3}, 4, 2, 0, true},  // rounding carries into a fifth digit
          {{99995, 3}, 5, 2, 10000, false},
          {{1000000000000, 5}, 9, 2, 0, true},  // 10,000,000.00 into 9 digits
      },
      round_to);
}

TEST(TruncateTo, DropsSurplusDecimalsTowardZero) {
  expect_stores(
      {
          {kIndexShareProduct, 9, 5, 45027484, false},  // 450.27484
          {{19999, 3}, 4, 2, 1999, false},
          {{-19999, 3}, 4, 2, 1999, false},
          {{12, 0}, 5, 2, 1200, false},
          {{1234567, 2}, 5, 2, 34567, true},
          {{99999999, 5}, 3, 2, 999, true},  // 999.99999: the truncated 99999 keeps 999
      },
      truncate_to);
}

// A field between two guard bytes, to see that a store writes exactly its
// width.
struct GuardedField {
  explicit GuardedField(int width) : bytes(static_cast<std::size_t>(width) + 2, '#') {}
  char* field() { return bytes.data() + 1; }
  std::string digits() const { return bytes.substr(1, bytes.size() - 2); }
  bool guards_intact() const { return bytes.front() == '#' && bytes.back() == '#'; }
  std::string bytes;
};

struct FieldCase {
  bool rounded;
  Scaled value;
  int width, decimals;
  std::string digits;
  bool fits;
};

TEST(StoreIntoField, WritesWidthDigitsWithLeadingZeros) {
  const std::vector<FieldCase> cases = {
      {true, kIndexShareProduct, 9, 5, "045027485", true},
      {true, kIndexShareProduct, 9, 2, "000045027", true},
      {false, kIndexShareProduct, 9, 5, "045027484", true},
      {true, {0, 0}, 3, 2, "000", true},
      {true, {1234567, 2}, 5, 2, "34567", false},  // the low digits are written all the same
      {false, {1234567, 2}, 5, 2, "34567", false},
      {true, {999999999999999999, 0}, 18, 0, "999999999999999999", true},
  };
  for (const auto& c : cases) {
    GuardedField f(c.width);
    const bool fits = c.rounded ? store_rounded(f.field(), c.width, c.decimals, c.value)
                                : store_truncated(f.field(), c.width, c.decimals, c.value);
    EXPECT_EQ(f.digits(), c.digits);
    EXPECT_EQ(fits, c.fits) << c.digits;
    EXPECT_TRUE(f.guards_intact()) << c.digits;
  }
}

TEST(StoreIntoField, SignedAreaIndexCopiedAsItsMagnitude) {
  // -1.0234 ("01023t") copied into an unsigned 6-digit, 4-decimal field.
  const Scaled area_index{read_signed("01023t", 6), 4};
  GuardedField f(6);
  EXPECT_TRUE(store_truncated(f.field(), 6, 4, area_index));
  EXPECT_EQ(f.digits(), "010234");
  EXPECT_EQ(f.digits().back(), '\x34');
  EXPECT_TRUE(f.guards_intact());
}

struct DivisionCase {
  Scaled dividend;
  std::int64_t divisor;
  std::int64_t units;  // 2 decimals
  bool lost;
};

TEST(DivideRounded, QuotientRoundedHalfUpToTheTarget) {
  const std::vector<DivisionCase> cases = {
      {{10000, 2}, 3, 3333, false},  // 100.00 / 3 = 33.33
      {{10000, 2}, 8, 1250, false},  // 100.00 / 8 = 12.50
      {{10001, 2}, 8, 1250, false},  // 12.50125
      {{10004, 2}, 8, 1251, false},  // 12.505: halfway, up
      {{1, 2}, 2, 1, false},         // 0.005
      {{5, 2}, 3, 2, false},         // 0.01666...
      {{200, 2}, 3, 67, false},      // 0.666...
      {{0, 2}, 5, 0, false},
      {{-10000, 2}, 3, 3333, false},  // the magnitude, as every store
      {{999999999, 2}, 1, 999999999, false},
      {{99999999999, 2}, 1, 999999999, true},  // the low 9 digits, loss reported
  };
  for (const auto& c : cases) {
    const Stored s = divide_rounded(c.dividend, c.divisor, 9, 2);
    EXPECT_EQ(s.units, c.units) << static_cast<std::int64_t>(c.dividend.units) << " / "
                                << c.divisor;
    EXPECT_EQ(s.lost, c.lost) << static_cast<std::int64_t>(c.dividend.units) << " / " << c.divisor;
  }
}

}  // namespace
}  // namespace kvpay::detail
