// Reading and writing record fields by name.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "decimal/decimal.h"
#include "decimal/read.h"
#include "decimal/store.h"
#include "records/layout.h"

namespace kvpay::detail {

// The bytes of a field in its record.
inline const char* at(const char* record, const Field& f) { return record + f.offset; }
inline char* at(char* record, const Field& f) { return record + f.offset; }

inline std::string_view text(const char* record, const Field& f) {
  return {record + f.offset, f.width};
}
inline bool equals(const char* record, const Field& f, std::string_view literal) {
  return std::memcmp(record + f.offset, literal.data(), f.width) == 0;
}
inline void put_text(char* record, const Field& f, std::string_view literal) {
  std::memcpy(record + f.offset, literal.data(), f.width);
}

// A copy of a fixed number of bytes as straight-line moves of 16 bytes and
// less, each a single load and store, whatever the compiler would otherwise
// choose for a block of that size (a string instruction).
template <std::size_t N>
[[gnu::always_inline]] inline void copy_bytes(char* to, const char* from) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (std::memcpy(to + 16 * I, from + 16 * I, 16), ...);
  }
  (std::make_index_sequence<N / 16>());
  if constexpr (N % 16 != 0) std::memcpy(to + N / 16 * 16, from + N / 16 * 16, N % 16);
}

// Fields of 5 digits or more that lie at least 8 bytes into their record
// have their last 8 bytes (or all of them) tested as a word, any before
// those one by one; shorter fields take fewer instructions byte by byte.
[[gnu::always_inline]] inline bool is_numeric(const char* record, const Field& f) {
  const bool is_signed = f.kind == Kind::signed_digits;
  if (kWordTests && f.width >= 5 && f.end() >= 8 && !(is_signed && f.width > 8)) {
    const int lead = f.width > 8 ? f.width - 8 : 0;
    const int rest = f.width - lead;
    return is_numeric(record + f.offset, lead) &&
           (is_signed ? word_is_signed_numeric(record + f.end(), rest)
                      : word_is_numeric(record + f.end(), rest));
  }
  return is_signed ? is_signed_numeric(record + f.offset, f.width)
                   : is_numeric(record + f.offset, f.width);
}

// The integer of a digit field. Always inlined, as the accessors of
// records/call.h.
[[gnu::always_inline]] inline std::int64_t read_units(const char* record, const Field& f) {
  return f.kind == Kind::signed_digits ? read_signed(record + f.offset, f.width)
                                       : read(record + f.offset, f.width);
}

}  // namespace kvpay::detail
