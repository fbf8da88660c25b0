// Counts of rows and exact sums of every payment column, per return code:
// what a run reports for each scenario it prices (price --scenarios).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/pricing.h"
#include "kvpay/kvpay.h"
#include "output/tally.h"

namespace kvpay::cli {

// The payment columns: the digit fields of PaymentRecord, in the order of
// the layout.
const std::vector<const kvpay_field*>& payment_fields();

class PaymentTally {
 public:
  // The place of a return code among the sums: its code_index(), or
  // kOtherCode for a code that is not two digits.
  static constexpr std::size_t kOtherCode = kTwoDigitCodes;

  // One row priced: counted by its ReturnCode, and each payment field the
  // call wrote added to that code's sum.
  void add_priced(const CallRecords& call);
  // One row that could not be read.
  void count_error() { counts_.count_error(); }
  // Adds other's counts and sums (its digits added up as sums).
  void add(const PaymentTally& other);

  const Tally& counts() const { return counts_; }
  // The rows priced with the code at this place.
  std::uint64_t count(std::size_t code) const {
    return code == kOtherCode ? counts_.other_codes : counts_.by_code[code];
  }
  // The sum of payment_fields()[field] over the rows of the code at this
  // place, in units of the field's last digit.
  __int128 sum(std::size_t code, std::size_t field) const;

 private:
  Tally counts_;
  // By code place, then field: the sums of rows whose payment fields are
  // not all digits; empty until such a row is added.
  std::vector<__int128> sums_;
  // The digits of the rows of one code whose payment fields are all
  // unsigned digits (which every calculated claim's are), byte by byte of
  // PaymentRecord, from which each field's sum is made when it is asked
  // for: a row adds its digit to each byte, which the compiler does many
  // bytes at a time; the last rows' in 8 bits (28 rows of 9s fit), then
  // moved into 32 bits (the digits of 477 million rows; add() turns
  // another tally's into sums, so a tally holds those of one batch).
  struct DigitSums {
    static constexpr std::uint8_t kRecentRows = 28;
    std::array<std::uint8_t, KVPAY_PAYMENT_RECORD_SIZE> recent{};
    std::array<std::uint32_t, KVPAY_PAYMENT_RECORD_SIZE> older{};
    std::uint8_t recent_rows = 0;
  };
  // Of each code place, 1 + the index of its DigitSums in digits_, or 0
  // before its first such row.
  std::array<std::uint8_t, kOtherCode + 1> digits_at_{};
  std::vector<DigitSums> digits_;
};

}  // namespace kvpay::cli
