// The small part of JSON the tool writes by hand: strings. (compare, explain
// and JSON Lines output write their documents with it.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/byte_blocks.h"

namespace kvpay::cli {

// Appends s as a JSON string: quotes, backslashes and control bytes escaped,
// every other byte as it is.
void append_json_string(std::string& out, std::string_view s);

// The most bytes the JSON string of n bytes takes: each byte may become
// \u00XX, and the quotes.
inline constexpr std::size_t json_string_room(std::size_t n) { return 6 * n + 2; }

// The same written at dest, which has room for json_string_room(s.size())
// bytes. Returns the end of what was written.
char* write_json_string(char* dest, std::string_view s);

// write_json_string for the n <= 16 bytes at src, with src readable for 16
// bytes and dest writable for json_string_room(n) + 16: bytes that need no
// escape (the usual ones) copied as one block.
inline char* write_short_json_string(char* dest, const char* src, std::size_t n) {
  const Bytes16 bytes = Bytes16::load(src);
  const Bytes16 escaped =
      bytes.within(0x00, 0x1f) | bytes.equal('"') | bytes.equal('\\') | bytes.equal('\x7f');
  if ((escaped.mask() & first_bits(n)) != 0) return write_json_string(dest, {src, n});
  *dest = '"';
  bytes.store(dest + 1);
  dest[n + 1] = '"';
  return dest + n + 2;
}

}  // namespace kvpay::cli
