// The sums of total_payment by return code: the exact value of each field of
// digits, whatever its width, and nothing for a field that holds any other
// byte (a claim that was not calculated).
#include "output/tally.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvpay::cli::test {
namespace {

// The value of digits, one at a time, or -1 when any byte is no digit.
std::int64_t value_of(const std::string& digits) {
  std::int64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

TEST(Tally, AddsTheValueOfEachPaymentOfDigitsToItsCode) {
  std::vector<std::string> payments;
  for (std::size_t width = 1; width <= 18; ++width) {
    payments.push_back(std::string(width, '0'));
    payments.push_back(std::string(width, '9'));
    payments.push_back(std::string(width, ' '));
    for (std::size_t i = 0; i < width; ++i) {
      std::string v;
      for (std::size_t j = 0; j < width; ++j) v += static_cast<char>('0' + (j * 3 + i) % 10);
      payments.push_back(v);
      std::string one(width, '0');
      one[i] = '1';  // each power of ten
      payments.push_back(one);
      for (const char odd : {' ', '/', ':', 'p', '\xfa', '\xff'}) {
        std::string bad = v;
        bad[i] = odd;
        payments.push_back(bad);
      }
    }
  }
  for (const std::string& payment : payments) {
    // Read from a buffer with digits around it, which are not the field's.
    const std::string around = "12345678" + payment + "87654321";
    const std::string_view field = std::string_view(around).substr(8, payment.size());
    Tally tally;
    tally.paid_by_code[2] = 5;
    tally.add_priced("02", field);
    tally.add_priced("X", field);
    const std::int64_t want = value_of(payment);
    EXPECT_EQ(tally.by_code[2], 1u);
    EXPECT_EQ(tally.other_codes, 1u);
    EXPECT_EQ(static_cast<std::int64_t>(tally.paid_by_code[2]), 5 + (want < 0 ? 0 : want))
        << "'" << payment << "'";
    EXPECT_EQ(static_cast<std::int64_t>(tally.paid_other_codes), want < 0 ? 0 : want)
        << "'" << payment << "'";
  }
}

}  // namespace
}  // namespace kvpay::cli::test
