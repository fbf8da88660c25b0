// The six records of one call as the fuzz targets and their seed maker see
// them: sizes from kvpay.h, fields found by name in the layout description
// the library exports, so no offset is written here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "kvpay/kvpay.h"

namespace kvpay::fuzz {

// The records in the order KVPAY042 takes them. The reserved record has no
// size of its own; the harness passes this many bytes and checks them.
enum Slot { kClaim, kResult, kPayment, kReserved, kProvider, kWageIndex, kSlots };
inline constexpr std::array<std::size_t, kSlots> kSlotSize = {
    KVPAY_CLAIM_RECORD_SIZE,    KVPAY_RESULT_RECORD_SIZE,    KVPAY_PAYMENT_RECORD_SIZE, 16,
    KVPAY_PROVIDER_RECORD_SIZE, KVPAY_WAGE_INDEX_RECORD_SIZE};
inline constexpr std::size_t kInputSize = [] {
  std::size_t n = 0;
  for (std::size_t s : kSlotSize) n += s;
  return n;
}();

// Where the fuzz input places each record.
inline constexpr std::array<std::size_t, kSlots> kSlotStart = [] {
  std::array<std::size_t, kSlots> start{};
  for (int i = 1; i < kSlots; ++i) start[i] = start[i - 1] + kSlotSize[i - 1];
  return start;
}();

// The slot that holds a record of the layout description.
constexpr Slot slot_of(int record_id) {
  switch (record_id) {
    case KVPAY_CLAIM_RECORD:
      return kClaim;
    case KVPAY_RESULT_RECORD:
      return kResult;
    case KVPAY_PAYMENT_RECORD:
      return kPayment;
    case KVPAY_PROVIDER_RECORD:
      return kProvider;
    default:
      return kWageIndex;
  }
}

// The described field `name` of `record` ("claim", "result", ...); a missing
// field means the description changed under the harness, so it stops.
inline const kvpay_field& field(std::string_view record, std::string_view name) {
  const std::string r(record), n(name);
  if (const kvpay_field* f = kvpay_field_find(r.c_str(), n.c_str())) return *f;
  std::fprintf(stderr, "layout description has no field %.*s.%.*s\n", int(record.size()),
               record.data(), int(name.size()), name.data());
  std::abort();
}

inline std::string_view bytes_of(const kvpay_field& f, const unsigned char* record) {
  return {reinterpret_cast<const char*>(record) + f.offset, static_cast<std::size_t>(f.width)};
}

// Writes text into the field, padded with blanks on the right.
inline void set_text(const kvpay_field& f, unsigned char* record, std::string_view text) {
  std::memset(record + f.offset, ' ', f.width);
  std::memcpy(record + f.offset, text.data(),
              text.size() < std::size_t(f.width) ? text.size() : f.width);
}

// The value of an unsigned digit field in units of its last digit, or -1 when
// a byte is not a digit.
inline long long read_units(const kvpay_field& f, const unsigned char* record) {
  long long v = 0;
  for (char c : bytes_of(f, record)) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace kvpay::fuzz
