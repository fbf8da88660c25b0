// Codes of the code lists (7 characters) as integers, and the layout rules
// of the lists.
//
// A code is packed into a CodeKey most significant character first, each
// character as its unsigned byte value, so that comparing two keys as
// integers is exactly comparing the two codes character by character in
// byte order. Every 7-byte string has its own key and every key below 2^56
// its own string, so "strictly between two codes" is "strictly between two
// keys".
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "records/layout.h"

namespace kvpay::detail {

using CodeKey = std::uint64_t;

// The characters of a code, as the code lists of ClaimRecord hold them.
inline constexpr int kCodeChars = claim::code_list.entry_width();
static_assert(claim::second_code_list.entry_width() == kCodeChars);
static_assert(kCodeChars == sizeof(CodeKey) - 1,
              "a code is read as 8 bytes with one dropped, and normalised in 64 bits");
inline constexpr CodeKey kKeyMask = (CodeKey{1} << (8 * kCodeChars)) - 1;  // the characters
inline constexpr CodeKey kAllBlanks = kKeyMask / 0xFF * ' ';

// The key of a code of exactly 7 characters, in a constant expression.
constexpr CodeKey code_key(std::string_view code) {
  CodeKey key = 0;
  for (int i = 0; i < kCodeChars; ++i) key = key << 8 | static_cast<unsigned char>(code[i]);
  return key;
}

// The 8 bytes at p as one integer, first byte highest, so that the integers
// order as the 8-byte strings do byte by byte.
inline std::uint64_t load_ordered_eight(const char* p) {
  std::uint64_t raw;
  std::memcpy(&raw, p, sizeof raw);
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(raw);
  return raw;
}

// The key of the code at p when more bytes follow it (p + 7 must be
// readable): one 8-byte read in place of a 7-byte copy.
inline CodeKey load_code_followed(const char* p) { return load_ordered_eight(p) >> 8; }

// True when the 7 characters at p are blanks: characters 1 to 4 and 4 to 7,
// each tested as one 4-byte word against a constant.
inline bool blank_code(const char* p) {
  constexpr std::uint32_t kFourBlanks = 0x20202020;
  std::uint32_t head, tail;
  std::memcpy(&head, p, sizeof head);
  std::memcpy(&tail, p + 3, sizeof tail);
  return head == kFourBlanks && tail == kFourBlanks;
}

// The key of the code at p when a byte precedes it (p - 1 must be
// readable): one 8-byte read ending with the code.
inline CodeKey load_code_preceded(const char* p) { return load_ordered_eight(p - 1) & kKeyMask; }

// Writes the 7 characters of key to p.
inline void store_code(CodeKey key, char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    const CodeKey raw = __builtin_bswap64(key << 8);
    std::memcpy(p, &raw, kCodeChars);
  } else {
    for (int i = kCodeChars - 1; i >= 0; --i, key >>= 8) p[i] = static_cast<char>(key & 0xFF);
  }
}

// The right-aligned form of a first-list entry. An entry beginning with 'V'
// stays as it is. Otherwise the last character above the blank among
// characters 2 to 7 ends the code: the entry becomes the characters up to
// it, moved right after leading blanks. An entry with no such character
// (blank, or one character in position 1) becomes seven blanks.
constexpr CodeKey normalised_code(CodeKey entry) {
  if ((entry >> 48) == 'V') return entry;
  // Bit 7 of each of characters 2 to 7 set when that character is above the
  // blank: with bit 7 of each character set, subtracting 0x21 leaves it set
  // exactly when c & 0x7F is 0x21 or more (and never borrows from the next
  // character), and c itself has bit 7 set when c is 0x80 or above.
  constexpr CodeKey kHigh = 0x808080808080;
  const CodeKey above_blank = (((entry | kHigh) - 0x212121212121) | entry) & kHigh;
  if (above_blank == 0) return kAllBlanks;
  // The last such character is the lowest flagged one; the characters after
  // it drop out at the right, and as many blanks come in at the left.
  const int shift = std::countr_zero(above_blank) & ~7;
  return (entry >> shift) | (kAllBlanks ^ (kAllBlanks >> shift));
}

// The key of a code written as listed (1 to 7 characters, no blanks), in
// the layout of the list it belongs to.
constexpr CodeKey listed_key(std::string_view text, bool left_aligned) {
  CodeKey key = 0;
  const int pad = kCodeChars - static_cast<int>(text.size());
  if (!left_aligned)
    for (int i = 0; i < pad; ++i) key = key << 8 | ' ';
  for (char c : text) key = key << 8 | static_cast<unsigned char>(c);
  if (left_aligned)
    for (int i = 0; i < pad; ++i) key = key << 8 | ' ';
  return key;
}

// A first-list code: left-aligned when it begins with 'V', else right-aligned.
constexpr CodeKey first_list_key(std::string_view text) {
  return listed_key(text, !text.empty() && text.front() == 'V');
}

// A second-list code: always left-aligned.
constexpr CodeKey second_list_key(std::string_view text) { return listed_key(text, true); }

// A listed text is 1 to 7 digits or capital letters.
constexpr bool is_listed_code(std::string_view text) {
  if (text.empty() || text.size() > kCodeChars) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

}  // namespace kvpay::detail
