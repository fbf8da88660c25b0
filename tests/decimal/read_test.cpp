// Reading digit fields: the numeric tests, unsigned fields and the signed
// area index with its sign letter in the last byte.
#include "decimal/read.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvpay::detail {
namespace {

struct NumericCase {
  std::string field;
  bool is_numeric;
};

TEST(IsNumeric, EveryByteMustBeADigit) {
  const std::vector<NumericCase> cases = {
      {"00000", true},
      {"12345", true},
      {"99999", true},
      {"1234 ", false},
      {" 1234", false},
      {"     ", false},
      {"12a45", false},
      {"-1234", false},
      {"1234t", false},  // a sign letter is not a digit here
      {"1234/", false},
      {"1234:", false},  // the bytes either side of the digits
      {std::string{'1', '2', '\0', '4', '5'}, false},
      {std::string{'\xb1', '2', '3', '4', '5'}, false},  // '1' with the high bit set
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_numeric(c.field.data(), static_cast<int>(c.field.size())), c.is_numeric)
        << '"' << c.field << '"';
}

TEST(IsSignedNumeric, DigitsWithADigitOrSignLetterLast) {
  const std::vector<NumericCase> cases = {
      {"010234", true},  {"01023t", true},  {"00000p", true},
      {"99999y", true},  {"01023o", false}, {"01023z", false},  // just outside 'p'..'y'
      {"01023T", false}, {"0102t3", false},  // upper case; a letter before the last byte
      {"01023 ", false}, {"-10234", false}, {" 10234", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_signed_numeric(c.field.data(), static_cast<int>(c.field.size())), c.is_numeric)
        << '"' << c.field << '"';
}

struct ReadCase {
  std::string field;
  std::int64_t value;
};

TEST(Read, UnsignedFieldsMostSignificantFirst) {
  const std::vector<ReadCase> cases = {
      {"075665", 75665},
      {"000000", 0},
      {"0", 0},
      {"9", 9},
      {"999999999", 999999999},
      {"000000000001", 1},
      {"123456789012", 123456789012},
      {"999999999999999999", 999999999999999999},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read(c.field.data(), static_cast<int>(c.field.size())), c.value) << c.field;
}

TEST(ReadSigned, PlainLastDigitIsPositive) {
  const std::vector<ReadCase> cases = {
      {"010234", 10234}, {"000000", 0}, {"999999", 999999}, {"100000", 100000}};
  for (const auto& c : cases)
    EXPECT_EQ(read_signed(c.field.data(), static_cast<int>(c.field.size())), c.value) << c.field;
}

TEST(ReadSigned, EachSignLetterIsItsDigitNegated) {
  for (int digit = 0; digit <= 9; ++digit) {
    const std::string field = std::string("01023") + static_cast<char>('p' + digit);
    EXPECT_EQ(read_signed(field.data(), 6), -(10230 + digit)) << field;
  }
}

TEST(ReadSigned, SignedAreaIndex) {
  // -1.0234 in the 6-digit, 4-decimal area index.
  EXPECT_EQ(read_signed("01023t", 6), -10234);
  EXPECT_EQ(read_signed("00000p", 6), 0);  // a negative zero reads as zero
  EXPECT_EQ(read_signed("99999y", 6), -999999);
}

TEST(ReadSigned, WidestFieldOfArbitraryBytesDoesNotOverflow) {
  // Constant evaluation rejects signed overflow, so this compiles only if
  // reading 18 arbitrary bytes is free of it.
  [[maybe_unused]] constexpr std::int64_t garbage = read_signed(
      "\xff\xff\xff\xff\xff\xff\xff\xff\xff"
      "\xff\xff\xff\xff\xff\xff\xff\xff\xff",
      18);
  EXPECT_EQ(read_signed("99999999999999999y", 18), -999999999999999999);
  EXPECT_EQ(read_signed("999999999999999999", 18), 999999999999999999);
}

}  // namespace
}  // namespace kvpay::detail
