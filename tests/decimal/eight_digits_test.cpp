// Eight digits at a time, against the digits printed one by one: every value
// below 10^5, every power of ten and its neighbours, and a spread of values
// up to 10^8 - 1; and the field reads and writes built on them, at every
// width of the layout.
#include "decimal/eight_digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "decimal/read.h"
#include "decimal/store.h"

namespace kvpay::detail {
namespace {

std::string printed(std::uint64_t n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llu", width, static_cast<unsigned long long>(n));
  return buf;
}

std::vector<std::uint32_t> sample_values() {
  std::vector<std::uint32_t> values;
  for (std::uint32_t n = 0; n < 100000; ++n) values.push_back(n);
  for (std::uint32_t p = 1; p <= 10000000; p *= 10)
    for (std::uint32_t k = 1; k <= 9; ++k)
      for (int d = -1; d <= 1; ++d) values.push_back(k * p + d);
  values.push_back(99999999);
  std::mt19937 rng(42);
  std::uniform_int_distribution<std::uint32_t> any(0, 99999999);
  for (int i = 0; i < 200000; ++i) values.push_back(any(rng));
  return values;
}

TEST(EightDigits, WriteAndReadAgreeWithPrintedDigits) {
  for (std::uint32_t n : sample_values()) {
    char field[8];
    write_eight_digits(field, n);
    ASSERT_EQ(std::string(field, 8), printed(n, 8)) << n;
    ASSERT_EQ(read_eight_digits(field), n) << n;
  }
}

// Nine digits and the '0' after them, every other byte untouched: the
// sample below 10^8, every power of ten to 10^8 and its neighbours times 1
// to 9, and a spread up to the largest nine digits.
TEST(EightDigits, NineDigitsAndAZero) {
  std::vector<std::uint32_t> values = sample_values();
  for (std::uint32_t k = 1; k <= 9; ++k)
    for (int d = -1; d <= 1; ++d) values.push_back(k * 100000000 + d);
  values.push_back(999999999);
  std::mt19937 rng(9);
  std::uniform_int_distribution<std::uint32_t> any(0, 999999999);
  for (int i = 0; i < 200000; ++i) values.push_back(any(rng));
  for (std::uint32_t n : values) {
    std::string buffer = "##" + std::string(10, ' ') + "##";
    write_nine_digits_and_a_zero(buffer.data() + 2, n);
    ASSERT_EQ(buffer, "##" + printed(n, 9) + "0##") << n;
  }
}

// Fields of every width the layout uses, one digit at a time and eight at a
// time, with the value surrounded by bytes that must stay untouched.
TEST(EightDigits, FieldsOfEveryWidth) {
  std::mt19937_64 rng(7);
  for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12}) {
    std::uint64_t limit = 1;
    for (int i = 0; i < width; ++i) limit *= 10;
    std::vector<std::uint64_t> values = {0, 1, limit - 1, limit / 10, limit / 10 - 1};
    if (width <= 6)  // every value
      for (std::uint64_t n = 0; n < limit; ++n) values.push_back(n);
    for (int i = 0; i < 2000; ++i) values.push_back(rng() % limit);
    for (std::uint64_t n : values) {
      std::string buffer = "##" + std::string(static_cast<std::size_t>(width), ' ') + "##";
      write_digits(buffer.data() + 2, width, static_cast<std::int64_t>(n));
      ASSERT_EQ(buffer, "##" + printed(n, width) + "##") << width << " " << n;
      ASSERT_EQ(read(buffer.data() + 2, width), static_cast<std::int64_t>(n)) << width << " " << n;
    }
  }
}

// The word test against a byte-by-byte one: every byte value at every
// place among digits, and beside a second byte that is no digit. The
// result is zero only for eight digits, and names exactly each byte below
// the lowest that fails.
TEST(EightDigits, WordTestFindsEveryByteThatIsNoDigit) {
  const auto is_digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
  const auto word = [](const std::string& bytes) {
    std::uint64_t w = 0;
    for (int i = 7; i >= 0; --i) w = w << 8 | static_cast<unsigned char>(bytes[i]);
    return w;  // the first byte lowest, as a little-endian machine reads it
  };
  for (int b = 0; b < 256; ++b)
    for (int at = 0; at < 8; ++at)
      for (const int other : {-1, 0x2F, 0x3A, 0xFF}) {
        std::string bytes = "31415926";
        bytes[at] = static_cast<char>(b);
        const int other_at = (at + 3) % 8;
        if (other >= 0) bytes[other_at] = static_cast<char>(other);
        const std::uint64_t failed = non_digits(word(bytes));
        bool all = true;
        for (int i = 0; i < 8; ++i) {
          const bool digit = is_digit(static_cast<unsigned char>(bytes[i]));
          if (all) {
            EXPECT_EQ((failed >> (8 * i) & 0xFF) == 0, digit)
                << b << " at " << at << ", byte " << i;
          }
          all = all && digit;
        }
        EXPECT_EQ(eight_digits(word(bytes)), all) << b << " at " << at;
        EXPECT_EQ(failed == 0, all) << b << " at " << at;
      }
}

}  // namespace
}  // namespace kvpay::detail
