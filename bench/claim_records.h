// The six records of one claim for the benchmarks, filled field by field
// through the library's exported layout description (kvpay_field_at), so
// that no offset is written here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kvpay/kvpay.h"

namespace kvpay::bench {

class ClaimRecords {
 public:
  // Every byte of every record blank.
  ClaimRecords();

  // A text field; a shorter text is padded with blanks on the right.
  ClaimRecords& set(std::string_view record, std::string_view name, std::string_view text);
  // A digit field (signed or not): units, the value times 10^decimals, zero
  // or more, with leading zeros.
  ClaimRecords& set_number(std::string_view record, std::string_view name, std::int64_t units);
  // A code list of the claim: the entries in order, each padded with blanks
  // on the right; the remaining entries blank.
  ClaimRecords& set_codes(std::string_view name, const std::vector<std::string_view>& codes);

  // Presets ReturnCode to "00", as a host does, and calls KVPAY042.
  int price();
  // ReturnCode after the last call.
  std::string_view return_code() const;
  // The input records as one line of the tool's records format: ClaimRecord,
  // ProviderRecord and WageIndexRecord, without the line feed.
  std::string input_line() const;
  // The claim of a line that input_line wrote (without the line feed); false
  // when the line is not of that length.
  bool read_input_line(std::string_view line);
  static constexpr std::size_t kInputLineSize =
      KVPAY_CLAIM_RECORD_SIZE + KVPAY_PROVIDER_RECORD_SIZE + KVPAY_WAGE_INDEX_RECORD_SIZE;

 private:
  char* record(int record_id);

  std::array<char, KVPAY_CLAIM_RECORD_SIZE> claim_;
  std::array<char, KVPAY_RESULT_RECORD_SIZE> result_;
  std::array<char, KVPAY_PAYMENT_RECORD_SIZE> payment_;
  std::array<char, KVPAY_PROVIDER_RECORD_SIZE> provider_;
  std::array<char, KVPAY_WAGE_INDEX_RECORD_SIZE> wage_index_;
};

}  // namespace kvpay::bench
