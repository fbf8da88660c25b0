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

// write_json_string at a dest writable for json_string_room(s.size()) + 16
// bytes: a string of at most 16 bytes that need no escape (the usual one) is
// copied, then checked as one block.
inline char* write_short_json_string(char* dest, std::string_view s) {
  const std::size_t n = s.size();
  if (n > 16) return write_json_string(dest, s);
  *dest = '"';
  copy_short(dest + 1, s.data(), n);
  const Bytes16 bytes = Bytes16::load(dest + 1);
  const Bytes16 escaped =
      bytes.within(0x00, 0x1f) | bytes.equal('"') | bytes.equal('\\') | bytes.equal('\x7f');
  if ((escaped.mask() & first_bits(n)) != 0) return write_json_string(dest, s);
  dest[n + 1] = '"';
  return dest + n + 2;
}

}  // namespace kvpay::cli
