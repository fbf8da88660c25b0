// Decimals with compile-time bounds: the integer width each operation picks,
// aligning, sums, differences and products of values of different scales,
// and stores in 64 bits that agree with the same store rules applied in 128
// bits, on the largest values each bound admits.
#include "decimal/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <type_traits>

#include "decimal/read.h"
#include "decimal/store.h"

namespace kvpay::detail {
namespace {

static_assert(std::is_same_v<Decimal<18, 2>::Int, std::int64_t>);
static_assert(std::is_same_v<Decimal<19, 2>::Int, wide>);
static_assert(std::is_same_v<decltype(Decimal<9, 2>{} * Decimal<9, 2>{}), Decimal<18, 4>>);
static_assert(std::is_same_v<decltype(Decimal<9, 2>{} * Decimal<10, 3>{}), Decimal<19, 5>>);
// Aligned to the larger scale, one digit more for the carry.
static_assert(std::is_same_v<decltype(Decimal<12, 5>{} + Decimal<9, 2>{}), Decimal<13, 5>>);
static_assert(std::is_same_v<decltype(Decimal<9, 2>{} - Decimal<12, 9>{}), Decimal<17, 9>>);
static_assert(digits_of(0) == 1 && digits_of(9) == 1 && digits_of(10) == 2 &&
              digits_of(620000) == 6 && digits_of(-99999) == 5);

std::string text(wide n) {
  if (n == 0) return "0";
  const bool negative = n < 0;
  std::string s;
  for (; n != 0; n /= 10)
    s.insert(s.begin(), static_cast<char>('0' + (negative ? -(n % 10) : n % 10)));
  return negative ? "-" + s : s;
}

// Aligning multiplies by the missing power of ten; the bound grows with it.
static_assert(std::is_same_v<decltype(aligned<5>(Decimal<5, 2>{})), Decimal<8, 5>>);
static_assert(std::is_same_v<decltype(aligned<20>(Decimal<1, 0>{})), Decimal<21, 20>>);

TEST(Aligned, MultipliesByTheMissingPowerOfTen) {
  const struct {
    wide got, want;
  } cases[] = {
      {aligned<5>(Decimal<5, 2>{12345}).units, 12345000},
      {aligned<2>(Decimal<5, 2>{12345}).units, 12345},
      {aligned<5>(Decimal<5, 4>{-10234}).units, -102340},
      {aligned<20>(Decimal<1, 0>{0}).units, 0},
      {aligned<37>(Decimal<1, 0>{1}).units, kPow10[37]},
      {aligned<15>(Decimal<6, 3>{595090}).units, wide{595090} * 1000000000000},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.got), text(c.want));
}

TEST(SumAndDifference, AlignToTheLargerScale) {
  const struct {
    wide sum, difference, want_sum, want_difference;
  } cases[] = {
      // 1.5 and 0.25, in both orders: the order only changes the sign.
      {(Decimal<2, 1>{15} + Decimal<2, 2>{25}).units, (Decimal<2, 1>{15} - Decimal<2, 2>{25}).units,
       175, 125},
      {(Decimal<2, 2>{25} + Decimal<2, 1>{15}).units, (Decimal<2, 2>{25} - Decimal<2, 1>{15}).units,
       175, -125},
      // 1 + facility ratio
      {(Decimal<5, 4>{10000} + Decimal<4, 4>{1000}).units,
       (Decimal<5, 4>{10000} - Decimal<4, 4>{1000}).units, 11000, 9000},
      // 100.00 and 1.2345
      {(Decimal<5, 2>{10000} + Decimal<5, 4>{12345}).units,
       (Decimal<5, 2>{10000} - Decimal<5, 4>{12345}).units, 1012345, 987655},
      // a negative operand
      {(Decimal<5, 4>{-10234} + Decimal<5, 5>{75665}).units,
       (Decimal<5, 4>{-10234} - Decimal<5, 5>{75665}).units, -26675, -178005},
      {(Decimal<9, 2>{999999999} + Decimal<9, 2>{1}).units,
       (Decimal<9, 2>{999999999} - Decimal<9, 2>{1}).units, 1000000000, 999999998},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(c.sum), text(c.want_sum));
    EXPECT_EQ(text(c.difference), text(c.want_difference));
  }
}

TEST(Product, ScalesAddAndNothingIsRounded) {
  // 595.09 x 0.75665 x 1.0000 = 450.27484850000 exactly.
  const auto p = Decimal<5, 2>{59509} * Decimal<5, 5>{75665} * Decimal<5, 4>{10000};
  static_assert(decltype(p)::scale == 11);
  EXPECT_EQ(text(p.units), "45027484850000");
  // The widest product of the calculation keeps all 27 digits.
  const auto widest = Decimal<9, 2>{999999999} * Decimal<6, 5>{999999} * Decimal<3, 2>{999} *
                      Decimal<3, 2>{999} * Decimal<3, 2>{999} * Decimal<3, 2>{999};
  static_assert(decltype(widest)::scale == 15);
  EXPECT_EQ(text(widest.units), "996004998998998999004996001");
}

TEST(SumOfAmounts, KeepsTheLowNineDigitsAndReportsTheLoss) {
  const struct {
    const char* amounts[4];  // 9 digits, 2 decimals
    std::int64_t stored;
    bool lost;
  } cases[] = {
      {{"300000000", "300000000", "300000000", "099999999"}, 999999999, false},
      {{"250000000", "250000000", "250000000", "250000000"}, 0, true},  // 10,000,000.00
      {{"999999999", "000000001", "000000000", "000000000"}, 0, true},
      {{"250000000", "250000000", "250000000", "250000123"}, 123, true},
      {{"999999999", "999999999", "999999999", "999999999"}, 999999996, true},
  };
  for (const auto& c : cases) {
    using Amount = Decimal<9, 2>;
    const auto total = Amount{read(c.amounts[0], 9)} + Amount{read(c.amounts[1], 9)} +
                       Amount{read(c.amounts[2], 9)} + Amount{read(c.amounts[3], 9)};
    const Stored s = round_to<9, 2>(total);
    EXPECT_EQ(s.units, c.stored) << text(total.units);
    EXPECT_EQ(s.lost, c.lost) << text(total.units);
  }
}

constexpr std::int64_t kLargest[19] = {0,
                                       9,
                                       99,
                                       999,
                                       9999,
                                       99999,
                                       999999,
                                       9999999,
                                       99999999,
                                       999999999,
                                       9999999999,
                                       99999999999,
                                       999999999999,
                                       9999999999999,
                                       99999999999999,
                                       999999999999999,
                                       9999999999999999,
                                       99999999999999999,
                                       999999999999999999};

// A store into W digits and Dec decimals of a value within the bound of
// Decimal<D, S>, against the store rules applied in 128 bits.
template <int D, int S, int W, int Dec>
void expect_stores_agree(std::int64_t any) {
  const std::int64_t units = D >= 18 ? any : any % kLargest[D];
  const Decimal<D, S> d{units};
  for (bool round : {true, false}) {
    const Stored a = round ? round_to<W, Dec>(d) : truncate_to<W, Dec>(d);
    const Stored b = store_detail::scale_magnitude(
        static_cast<unsigned __int128>(units < 0 ? -wide{units} : wide{units}), S, W, Dec, round);
    ASSERT_EQ(a.units, b.units) << units << " at scale " << S << " into " << W << "," << Dec;
    ASSERT_EQ(a.lost, b.lost) << units << " at scale " << S << " into " << W << "," << Dec;
  }
}

// Values at the top of their bounds, their neighbours, zero and random
// values, both signs; stored with decimals dropped, kept and appended, into
// fields that hold them, fields that hold them unless rounding carries, and
// fields too narrow.
TEST(Decimal, StoresIn64BitsAgreeWith128Bits) {
  std::mt19937_64 rng(11);
  std::vector<std::int64_t> values = {0,
                                      1,
                                      5,
                                      49,
                                      50,
                                      51,
                                      kLargest[18],
                                      kLargest[18] - 1,
                                      kLargest[17],
                                      500000000000000000,
                                      499999999999999999};
  for (int d = 1; d < 18; ++d)
    for (std::int64_t delta : {0, -1, -4, -5, -6, -49, -50, -51})
      values.push_back(kLargest[d] + delta);
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<std::int64_t>(rng() % kLargest[18]));
  for (std::int64_t v : values) {
    for (std::int64_t units : {v, -v}) {
      expect_stores_agree<18, 4, 9, 2>(units);
      expect_stores_agree<18, 4, 18, 4>(units);
      expect_stores_agree<18, 11, 12, 5>(units);
      expect_stores_agree<10, 0, 12, 2>(units);  // decimals appended
      expect_stores_agree<18, 19, 9, 0>(units);  // all 19 decimals dropped
      expect_stores_agree<10, 4, 9, 2>(units);   // always fits
      expect_stores_agree<11, 4, 9, 2>(units);   // fits unless rounding carries
      expect_stores_agree<9, 2, 9, 2>(units);    // fits as it is
      expect_stores_agree<7, 0, 9, 2>(units);    // fits with decimals appended
    }
  }
}

// Products and sums of the largest values of their bounds are exact.
TEST(Decimal, ArithmeticAtTheBounds) {
  const Decimal<9, 2> a{kLargest[9]};
  const Decimal<9, 2> b{-kLargest[9]};
  EXPECT_EQ((a * a).units, kLargest[9] * kLargest[9]);
  EXPECT_EQ((a * b).units, -kLargest[9] * kLargest[9]);
  const auto wide_product = a * Decimal<10, 3>{kLargest[10]};
  EXPECT_TRUE(wide_product.units == wide{kLargest[9]} * kLargest[10]);
  const auto sum = Decimal<18, 0>{kLargest[18]} + Decimal<18, 0>{kLargest[18]};
  static_assert(std::is_same_v<decltype(sum)::Int, wide>);
  EXPECT_TRUE(sum.units == wide{kLargest[18]} * 2);
  EXPECT_EQ((Decimal<9, 2>{12345} + Decimal<4, 3>{6789}).units, 123450 + 6789);
  EXPECT_EQ((Decimal<9, 2>{12345} - Decimal<4, 3>{6789}).units, 123450 - 6789);
}

}  // namespace
}  // namespace kvpay::detail
