#include "common/messages.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace kvpay::cli {

std::string row_message(const std::string& name, std::uint64_t line, const std::string& problem) {
  std::string out;
  append_row_message(out, name, line, problem);
  return out;
}

void append_row_message(std::string& out, std::string_view name, std::uint64_t line,
                        std::string_view problem) {
  char digits[20];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, line);
  out += "kvpay: ";
  out += name;
  out += ':';
  out.append(digits, end);
  out += ": ";
  out += problem;
  out += '\n';
}

namespace {

// The length of the UTF-8 sequence that begins text, when it is valid
// (shortest form, no surrogate, at most U+10FFFF) and its character is one
// to show as it is; else 0. The characters kept back are those that move,
// hide or reorder what a terminal shows: C1 controls, zero-width and
// direction marks, line and paragraph separators, the byte order mark.
std::size_t shown_sequence(std::string_view text) {
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  std::size_t size = 0;
  char32_t code = 0, least = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    size = 2, code = lead & 0x1f, least = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    size = 3, code = lead & 0x0f, least = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    size = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < size) return 0;
  for (std::size_t i = 1; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xc0) != 0x80) return 0;
    code = (code << 6) | (c & 0x3f);
  }
  const bool valid = code >= least && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
  const bool hidden = code <= 0x9f || (code >= 0x200b && code <= 0x200f) ||
                      (code >= 0x2028 && code <= 0x202e) || (code >= 0x2060 && code <= 0x2069) ||
                      code == 0xfeff;
  return valid && !hidden ? size : 0;
}

}  // namespace

bool shown_as_it_is(std::string_view text) {
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text[0]);
    std::size_t size = 1;
    if (c >= 0x80) {
      size = shown_sequence(text);
      if (size == 0) return false;
    } else if (c < 0x20 || c == 0x7f) {
      return false;
    }
    text.remove_prefix(size);
  }
  return true;
}

std::string quoted(std::string_view value) {
  constexpr std::size_t kShown = 40;
  static const char kHex[] = "0123456789abcdef";
  std::string out = "'";
  std::size_t i = 0;
  while (i < value.size() && i < kShown) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    // A backslash stands for itself unless it would read as the start of
    // an escape.
    const bool escape_like = c == '\\' && i + 1 < value.size() && value[i + 1] == 'x';
    if (c >= 0x20 && c < 0x7f && c != '\'' && !escape_like) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (const std::size_t size = c >= 0x80 ? shown_sequence(value.substr(i)) : 0) {
      if (i + size > kShown) break;  // a character is shown whole or not at all
      out.append(value.substr(i, size));
      i += size;
      continue;
    }
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
    ++i;
  }
  if (i < value.size()) out += "...";
  out += '\'';
  return out;
}

namespace {

// Edits from a to b: letters added, dropped, changed, and neighbours swapped.
std::size_t edits(std::string_view a, std::string_view b) {
  // d[i][j] is the cost of turning the first i letters of a into the first j of b; row 0 and
  // column 0 are pure additions and drops.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // Swapped neighbours cost one edit instead of two changes: "pirce" is 1 away from "price".
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

template <typename Choices>
std::string nearest(std::string_view word, const Choices& choices) {
  constexpr std::size_t kMostEdits = 2;
  std::string_view best;
  std::size_t fewest = kMostEdits + 1;
  for (std::string_view choice : choices) {
    const std::size_t n = edits(word, choice);
    if (n < fewest) {
      fewest = n;
      best = choice;
    }
  }
  return best.empty() ? std::string() : " (did you mean '" + std::string(best) + "'?)";
}

}  // namespace

std::string did_you_mean(std::string_view word, std::initializer_list<std::string_view> choices) {
  return nearest(word, choices);
}

std::string did_you_mean(std::string_view word, const std::vector<std::string>& choices) {
  return nearest(word, choices);
}

std::string usage_message(std::string_view command, std::string_view problem) {
  const std::string who = command.empty() ? "kvpay" : "kvpay " + std::string(command);
  return who + ": " + std::string(problem) + "\nTry '" + who + " --help'.\n";
}

}  // namespace kvpay::cli
