// The secondary-code procedure written out literally, to check the indexed
// step against: the work copy, the normalisation pass character by
// character, then for each category in order a pass over the entries that
// tries every listed code and range in turn, with C6's pair loop. Codes are
// laid out and compared as text, without the library's keys.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "factors/secondary_categories.h"

namespace kvpay::test::literal {

struct Outcome {
  std::uint32_t combined = 0;
  std::string normalised;  // the 56 bytes of the first list
  std::array<std::uint8_t, 17> selecting_entry{};
  std::array<std::uint32_t, 17> combined_after{};
};

// Seven characters, compared byte by byte.
using Text = std::array<char, 7>;

inline Text text_of(std::string_view seven) {
  Text t;
  std::memcpy(t.data(), seven.data(), 7);
  return t;
}

// The 7-character form of a listed text.
inline Text laid_out(std::string_view text, bool left_aligned) {
  Text t;
  t.fill(' ');
  const std::size_t at = left_aligned ? 0 : 7 - text.size();
  for (std::size_t i = 0; i < text.size(); ++i) t[at + i] = text[i];
  return t;
}
inline Text first_list_form(std::string_view text) { return laid_out(text, text.front() == 'V'); }
inline Text second_list_form(std::string_view text) { return laid_out(text, true); }

// Byte order over all 7 characters, each taken as an unsigned number.
inline bool before(const Text& a, const Text& b) { return std::memcmp(a.data(), b.data(), 7) < 0; }

// A category with its codes and bounds in their 7-character forms.
struct Category {
  unsigned factor;
  std::vector<Text> codes;
  std::vector<std::pair<Text, Text>> ranges;
  std::vector<Text> second_codes;
};

inline const std::vector<Category>& categories() {
  static const std::vector<Category> all = [] {
    std::vector<Category> out;
    for (const detail::SecondaryCategory& c : detail::SecondaryCategories) {
      Category k{c.factor, {}, {}, {}};
      for (std::string_view code : c.codes) k.codes.push_back(first_list_form(code));
      for (const detail::CodeRange& r : c.ranges)
        k.ranges.emplace_back(first_list_form(r.low), first_list_form(r.high));
      for (std::string_view code : c.second_codes) k.second_codes.push_back(second_list_form(code));
      out.push_back(std::move(k));
    }
    return out;
  }();
  return all;
}

inline bool selects(const Text& entry, const Category& c) {
  for (const Text& code : c.codes)
    if (entry == code) return true;
  for (const auto& [low, high] : c.ranges)
    if (before(low, entry) && before(entry, high)) return true;
  return false;
}

inline bool second_selects(const Text& entry, const Category& c) {
  for (const Text& code : c.second_codes)
    if (entry == code) return true;
  return false;
}

inline std::string normalised(std::string entry) {
  if (entry[0] == 'V') return entry;
  int p = 0;
  for (int q = 7; q >= 2 && p == 0; --q)
    if (static_cast<unsigned char>(entry[q - 1]) > 32) p = q;
  if (p == 7) return entry;
  if (p == 0) return std::string(7, ' ');
  return std::string(7 - p, ' ') + entry.substr(0, p);
}

inline Outcome secondary_code_lookup(const char* codes) {
  std::string work(codes, 98);
  std::uint32_t combined = 10000;
  for (int i = 1; i <= 8; ++i) work.replace(7 * i - 7, 7, normalised(work.substr(7 * i - 7, 7)));
  const auto first = [&](int i) { return text_of(std::string_view(work).substr(7 * i - 7, 7)); };
  const auto second = [&](int j) {
    return text_of(std::string_view(work).substr(50 + 7 * j - 1, 7));
  };

  Outcome out;
  for (std::size_t k = 0; k < categories().size(); ++k) {
    const Category& c = categories()[k];
    if (c.second_codes.empty()) {
      int i = 1;
      while (i <= 8) {
        if (selects(first(i), c)) {
          combined = (combined * c.factor + 50) / 100;
          out.selecting_entry[k] = static_cast<std::uint8_t>(i);
          i = 9;
        }
        i = i + 1;
      }
    } else {
      int i = 1, j = 1;
      while (i <= 8) {
        while (j <= 6) {
          if (second_selects(second(j), c) && selects(first(i), c)) {
            combined = (combined * c.factor + 50) / 100;
            out.selecting_entry[k] = static_cast<std::uint8_t>(i);
            j = 7;
            i = 9;
          }
          j = j + 1;
        }
        i = i + 1;
        j = 1;
      }
    }
    out.combined_after[k] = combined;
  }
  out.combined = combined;
  out.normalised = work.substr(0, 56);
  return out;
}

}  // namespace kvpay::test::literal
