// Three-character fields as numbers and keys, and the tables over them.
#include "factors/three_char_codes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kvpay::test {
namespace {

TEST(ThreeDigitNumber, EveryThreeBytes) {
  // The number for three digits; kNotThreeDigits when any byte (0x00 to
  // 0xFF) is not a digit; the key orders as the bytes do.
  char bytes[3];
  for (std::uint32_t v = 0; v < (1u << 24); ++v) {
    bytes[0] = static_cast<char>(v >> 16);
    bytes[1] = static_cast<char>(v >> 8);
    bytes[2] = static_cast<char>(v);
    const auto digit = [&](int i) { return bytes[i] >= '0' && bytes[i] <= '9'; };
    const unsigned want = digit(0) && digit(1) && digit(2)
                              ? (bytes[0] - '0') * 100u + (bytes[1] - '0') * 10u + (bytes[2] - '0')
                              : detail::kNotThreeDigits;
    ASSERT_EQ(detail::three_digit_number(bytes), want) << std::hex << v;
    ASSERT_EQ(detail::three_char_key(bytes), v);
  }
}

TEST(ThreeDigitTables, AskTheQuestionOfEachValue) {
  constexpr auto odd =
      detail::ThreeDigitSet::of([](const char* p) { return (p[2] - '0') % 2 == 1; });
  constexpr auto hundreds =
      detail::three_digit_table<int>([](const char* p) { return p[0] - '0'; });
  for (unsigned n = 0; n < detail::kThreeDigitValues; ++n) {
    EXPECT_EQ(odd.contains(n), n % 2 == 1) << n;
    EXPECT_EQ(hundreds[n], static_cast<int>(n / 100)) << n;
    EXPECT_EQ(detail::three_digit_number(detail::ThreeDigits(n).bytes), n);
  }
}

}  // namespace
}  // namespace kvpay::test
