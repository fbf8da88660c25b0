// The 98 bytes of a claim's two code lists, built entry by entry, and the
// outcome of the secondary-code step written as text for comparisons.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "factors/secondary_categories.h"
#include "factors/secondary_codes.h"

namespace kvpay::test {

inline constexpr int kFirstEntries = detail::kCodeEntries;
inline constexpr int kSecondEntries = detail::kSecondCodeEntries;
inline constexpr int kWidth = detail::kCodeChars;
inline constexpr int kListBytes = (kFirstEntries + kSecondEntries) * kWidth;

// An entry written with fewer than 7 characters is padded with blanks on the
// right, as codes are supplied; give all 7 characters for any other layout.
inline std::string entry_text(std::string_view text) {
  std::string e(text.substr(0, kWidth));
  e.resize(kWidth, ' ');
  return e;
}

struct CodeLists {
  std::string bytes = std::string(kListBytes, ' ');

  // Entries counted from 1, as in the record.
  CodeLists& first(int entry, std::string_view text) {
    bytes.replace((entry - 1) * kWidth, kWidth, entry_text(text));
    return *this;
  }
  CodeLists& second(int entry, std::string_view text) {
    bytes.replace((kFirstEntries + entry - 1) * kWidth, kWidth, entry_text(text));
    return *this;
  }
  // The first list from entry 1 on, and the second list from entry 1 on.
  static CodeLists of(const std::vector<std::string_view>& firsts,
                      const std::vector<std::string_view>& seconds = {}) {
    CodeLists c;
    for (std::size_t i = 0; i < firsts.size(); ++i) c.first(static_cast<int>(i) + 1, firsts[i]);
    for (std::size_t i = 0; i < seconds.size(); ++i) c.second(static_cast<int>(i) + 1, seconds[i]);
    return c;
  }
};

// The applied categories as "C1@1 C2@2": label and selecting entry.
inline std::string applied(const std::array<std::uint8_t, detail::kCategoryCount>& entries) {
  std::string out;
  for (int c = 0; c < detail::kCategoryCount; ++c) {
    if (entries[c] == 0) continue;
    if (!out.empty()) out += ' ';
    out += detail::SecondaryCategories[c].label;
    out += '@';
    out += std::to_string(entries[c]);
  }
  return out;
}

// Bytes made readable for failure messages: blanks as '_', other bytes
// outside the printable range as \xNN.
inline std::string shown(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (b == ' ') {
      out += '_';
    } else if (b > ' ' && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace kvpay::test
