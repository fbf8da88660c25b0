// Counts of rows and exact sums of every payment column, per return code:
// what a run reports for each scenario it prices (price --scenarios).
#pragma once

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
  // By code place, then byte of PaymentRecord: the sum of that byte's digit
  // over the rows whose payment fields are all unsigned digits (which every
  // calculated claim's are), from which each field's sum is made when it is
  // asked for; each empty until such a row is added. A row adds a digit to
  // each byte, which the compiler does many bytes at a time. A tally of one
  // batch of rows holds them (32 bits hold the digits of 477 million rows);
  // add() turns another's into sums.
  std::vector<std::vector<std::uint32_t>> digit_sums_;
};

}  // namespace kvpay::cli
