// Reading and writing record fields by name.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "decimal/read.h"
#include "decimal/scaled.h"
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

[[gnu::always_inline]] inline bool is_numeric(const char* record, const Field& f) {
  return f.kind == Kind::signed_digits ? is_signed_numeric(record + f.offset, f.width)
                                       : is_numeric(record + f.offset, f.width);
}

// The value of a digit field at its own scale. Always inlined, as the
// accessors of records/call.h.
[[gnu::always_inline]] inline Scaled value(const char* record, const Field& f) {
  const std::int64_t n = f.kind == Kind::signed_digits ? read_signed(record + f.offset, f.width)
                                                       : read(record + f.offset, f.width);
  return {n, f.decimals};
}

[[nodiscard]] inline bool store_rounded(char* record, const Field& f, Scaled v) {
  return store_rounded(record + f.offset, f.width, f.decimals, v);
}
[[nodiscard]] inline bool store_truncated(char* record, const Field& f, Scaled v) {
  return store_truncated(record + f.offset, f.width, f.decimals, v);
}

}  // namespace kvpay::detail
