// Counts of a run: rows, return codes, row errors; and the summary line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/return_codes.h"

namespace kvpay::cli {

struct Tally {
  std::uint64_t rows = 0;
  std::uint64_t errors = 0;                             // rows that could not be read
  std::array<std::uint64_t, kTwoDigitCodes> by_code{};  // by code_index() of ReturnCode
  std::uint64_t other_codes = 0;                        // a ReturnCode that is not two digits
  // The sum of total_payment in cents, by code_index() of ReturnCode (a
  // claim that was not calculated has none); exact for any number of rows.
  std::array<__int128, kTwoDigitCodes> paid_by_code{};
  __int128 paid_other_codes = 0;

  // One row priced with this ReturnCode: counted, and total_payment's bytes
  // (digits; blanks when not written) added to the code's sum.
  void add_priced(std::string_view code, std::string_view total_payment);
  // One row that could not be read.
  void count_error();
  void add(const Tally& other);
  // One row priced with the code of this code_index(), counted only.
  void count_at(int code);

 private:
  // The sum of add_priced for a code of this code_index().
  void pay_at(int code, std::string_view total_payment);
};

// The value of text when it is all digits (up to 18 of them); false for
// any other text, such as the blanks of a field the call did not write.
bool digits_value(std::string_view text, std::int64_t& value);

// "40 rows in 0.01 s (4000 rows/s): 39 priced, 1 row error; 30 calculated
// (00: 25, 02: 5), 9 rejected (53: 1, ...)"; grouped: counts of more than
// three digits in groups of three ("1,024 rows"), for a reader on a terminal.
std::string summary(const Tally& tally, double seconds, bool grouped = false);

// What summary() says after the rows and the time: "39 priced, 1 row
// error; 30 calculated (00: 25, 02: 5), 9 rejected (53: 1, ...)".
std::string counts_summary(const Tally& tally, bool grouped = false);

// The digits of a whole number in groups of three: "1234567" is "1,234,567".
std::string in_groups_of_three(std::string_view digits);

}  // namespace kvpay::cli
