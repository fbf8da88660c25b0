/*
 * Escapes byte strings into quoted JSON, written straight into the caller's buffer or string.
 * Bytes from 0x80 up pass through unchecked, so the result is valid UTF-8 only when the input is.
 */
#include "common/json.h"

#include <cstring>

namespace kvpay::cli {

void append_json_string(std::string& out, std::string_view s) {
  const std::size_t start = out.size();
  // Grows to the worst case first, 20 bytes for 3, then cuts back to the end that the writer
  // returns.
  out.resize(start + json_string_room(s.size()));
  out.resize(static_cast<std::size_t>(write_json_string(out.data() + start, s) - out.data()));
}

char* write_json_string(char* dest, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  *dest++ = '"';
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7f) {
      *dest++ = ch;
      continue;
    }
    *dest++ = '\\';
    switch (c) {
      case '"':
      case '\\':
        *dest++ = ch;
        break;
      case '\n':
        *dest++ = 'n';
        break;
      case '\r':
        *dest++ = 'r';
        break;
      case '\t':
        *dest++ = 't';
        break;
      default:
        std::memcpy(dest, "u00", 3);
        dest += 3;
        *dest++ = kHex[c >> 4];
        *dest++ = kHex[c & 15];
    }
  }
  *dest++ = '"';
  return dest;
}

}  // namespace kvpay::cli
