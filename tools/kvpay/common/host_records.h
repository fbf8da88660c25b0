// How a records file is kept: its framing (records on lines, or one after
// another with nothing between them, as a host writes a fixed-length file)
// and its encoding (ASCII, or an EBCDIC code page).
//
// Records in EBCDIC become the routine's ASCII records byte by byte through
// the code page, except the last byte of each signed digit field: there
// EBCDIC zoned decimal carries the sign in the byte's zone (0xC0-0xC9 and
// 0xF0-0xF9 positive, 0xD0-0xD9 negative), ASCII the digit itself or the
// digit plus 0x40 for a negative one ('p'-'y'). A byte there that is no
// zoned digit stays one that is no digit: the letters p-y, which would read
// as negative digits in ASCII, become P-Y. On the way back a positive digit
// takes the zone 0xC0, the one a host writes into a signed field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/code_pages.h"
#include "kvpay/kvpay.h"

namespace kvpay::cli {

enum class RecordFraming : std::uint8_t { lines, fixed };

struct RecordsCoding {
  RecordFraming framing = RecordFraming::lines;
  Encoding encoding = Encoding::ascii;
  bool plain() const { return framing == RecordFraming::lines && encoding == Encoding::ascii; }
};

// The records of a claim line and of a results line, in the order they lie.
inline constexpr int kClaimLineRecords[] = {KVPAY_CLAIM_RECORD, KVPAY_PROVIDER_RECORD,
                                            KVPAY_WAGE_INDEX_RECORD};
inline constexpr int kResultLineRecords[] = {KVPAY_RESULT_RECORD, KVPAY_PAYMENT_RECORD};

// The bytes of record (enum kvpay_record_id) at bytes converted in place
// from encoding to ASCII, or back.
void record_to_ascii(Encoding encoding, int record, char* bytes);
void record_from_ascii(Encoding encoding, int record, char* bytes);
// The same for the records given, laid end to end at bytes.
void records_to_ascii(Encoding encoding, std::span<const int> records, char* bytes);
void records_from_ascii(Encoding encoding, std::span<const int> records, char* bytes);

}  // namespace kvpay::cli
