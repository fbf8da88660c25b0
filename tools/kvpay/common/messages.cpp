#include "common/messages.h"

namespace kvpay::cli {

std::string row_message(const std::string& name, std::uint64_t line, const std::string& problem) {
  return "kvpay: " + name + ":" + std::to_string(line) + ": " + problem + "\n";
}

std::string quoted(std::string_view value) {
  constexpr std::size_t kShown = 40;
  static const char kHex[] = "0123456789abcdef";
  std::string out = "'";
  for (std::size_t i = 0; i < value.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c < 0x20 || c >= 0x7f || c == '\\' || c == '\'') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (value.size() > kShown) out += "...";
  out += '\'';
  return out;
}

}  // namespace kvpay::cli
