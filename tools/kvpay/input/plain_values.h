// Values placed into their fields as they stand, for FieldPlacer: the test
// and the placing of the usual value of each kind of field, looked at in
// blocks of bytes, inline for the readers that place every field of every
// row. A value that does not stand as it is goes to the placer's full rules,
// which judge it and name its problem.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "common/byte_blocks.h"
#include "common/digit_words.h"
#include "common/plain_decimal.h"
#include "input/convert.h"

namespace kvpay::cli {

// Bytes that the functions here may read past the end of a value's text.
inline constexpr std::size_t kPlainReadAhead = 16;
static_assert(kPlainReadAhead >= kPlainDecimalReadAhead);

// YYYYMMDD or YYYY-MM-DD, a real calendar date, as the 8 characters YYYYMMDD
// at dest. Returns false, writing nothing, for any other text. Reads only the
// text.
inline bool place_date(const char* p, std::size_t n, char* dest) {
  char ymd[8];
  if (n == 8) {
    std::memcpy(ymd, p, 8);
  } else if (n == 10 && p[4] == '-' && p[7] == '-') {
    std::memcpy(ymd, p, 4);
    std::memcpy(ymd + 4, p + 5, 2);
    std::memcpy(ymd + 6, p + 8, 2);
  } else {
    return false;
  }
  // The eight bytes checked as one word.
  if (!eight_digits(load8(ymd))) return false;
  const unsigned month = static_cast<unsigned>((ymd[4] - '0') * 10 + (ymd[5] - '0'));
  const unsigned day = static_cast<unsigned>((ymd[6] - '0') * 10 + (ymd[7] - '0'));
  if (month - 1 >= 12 || day - 1 >= 31) return false;
  // Every month has 28 days; only a later day asks for the month's length.
  if (day > 28) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year =
        (ymd[0] - '0') * 1000 + (ymd[1] - '0') * 100 + (ymd[2] - '0') * 10 + (ymd[3] - '0');
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > (month == 2 && leap ? 29 : kDays[month - 1])) return false;
  }
  std::memcpy(dest, ymd, 8);
  return true;
}

// Whether the n bytes at p, followed by kPlainReadAhead readable bytes, are
// all printable ASCII.
inline bool printable_block_text(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 16) {
    const std::uint32_t odd = (~Bytes16::load(p + i).within(0x20, 0x7e)).mask();
    if ((odd & (n - i >= 16 ? 0xffff : first_bits(n - i))) != 0) return false;
  }
  return true;
}

// The longest text place_plain_text places into f.
inline std::size_t plain_text_limit(const kvpay_field& f) {
  return std::min(static_cast<std::size_t>(f.width), std::size_t{16});
}

// Text of printable ASCII no longer than the field, written at its start
// (the rest stays blank). limit: plain_text_limit of the field. printable:
// the text is known to be printable.
inline bool place_plain_text(const char* p, std::size_t n, std::size_t limit, bool printable,
                             char* dest) {
  if (n > limit) return false;
  if (!printable && !printable_block_text(p, n)) return false;
  copy_short(dest, p, n);
  return true;
}

// Codes separated by ';' into the entries of a list, left-justified, in
// order, when every byte is printable ASCII and every code stands as it is:
// no blank at either end, no longer than an entry and within the entries; an
// empty code leaves its entry blank. Returns false for any other text, having
// placed only codes that the full rules place the same way. width and
// entries: those of the list's entries, an entry no wider than 16 bytes.
inline bool place_plain_codes(const char* p, std::size_t n, std::size_t width, std::size_t entries,
                              bool printable, char* dest) {
  if (n > 64) return false;
  std::uint64_t semicolons = 0, blanks = 0, odd = 0;
  for (std::size_t i = 0; i < n; i += 16) {
    const Bytes16 b = Bytes16::load(p + i);
    semicolons |= std::uint64_t{b.equal(';').mask()} << i;
    blanks |= std::uint64_t{(b.equal(' ') | b.equal('\t')).mask()} << i;
    if (!printable) odd |= std::uint64_t{(~b.within(0x20, 0x7e)).mask()} << i;
  }
  const std::uint64_t used = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  if ((odd & used) != 0) return false;
  semicolons &= used;
  std::size_t from = 0;
  for (std::size_t i = 0;; ++i) {
    const std::size_t to =
        semicolons == 0 ? n : static_cast<std::size_t>(std::countr_zero(semicolons));
    if (to > from) {
      if (i >= entries || to - from > width || ((blanks >> from) & 1) != 0 ||
          ((blanks >> (to - 1)) & 1) != 0)
        return false;
      copy_short(dest + i * width, p + from, to - from);
    }
    if (semicolons == 0) return true;
    semicolons &= semicolons - 1;
    from = to + 1;
  }
}

// The items of a list of codes into the entries, left-justified, in order,
// when every item stands as it is: no ';', no blank at either end, no longer
// than an entry and within the entries; an empty item leaves its entry
// blank. Each item must be printable ASCII (so that its only blank is ' ')
// and followed by kPlainReadAhead readable bytes. Returns false for any other list, having placed
// only codes that the full rules place the same way. width and entries: those of the list's
// entries, an entry no wider than 16 bytes.
inline bool place_plain_code_items(std::span<const std::string_view> items, std::size_t width,
                                   std::size_t entries, char* dest) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const char* const p = items[i].data();
    const std::size_t n = items[i].size();
    if (n == 0) continue;
    if (i >= entries || n > width || p[0] == ' ' || p[n - 1] == ' ') return false;
    if ((Bytes16::load(p).equal(';').mask() & first_bits(n)) != 0) return false;
    copy_short(dest + i * width, p, n);
  }
  return true;
}

// FieldPlacer::put_plain for text followed by at least kPlainReadAhead
// readable bytes; printable: every byte of the text is known to be printable
// ASCII. Places the value and returns true, or returns false, which
// FieldPlacer::put then judges, having placed nothing or (a list of codes)
// only codes that put places the same way.
inline bool put_plain_padded(const FieldPlacer& placer, std::string_view text, char* dest,
                             bool printable) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  switch (placer.rule()) {
    case FieldPlacer::Rule::codes: {
      const std::size_t width = static_cast<std::size_t>(entry_width(placer.field()));
      return width <= 16 &&
             place_plain_codes(p, n, width, static_cast<std::size_t>(placer.field().entries),
                               printable, dest);
    }
    case FieldPlacer::Rule::digits:
      // (Blanks around the number are left to put, which trims them.)
      return n == 0 || place_plain_decimal(p, n, placer.field(), dest);
    case FieldPlacer::Rule::date:
      return n == 0 || place_date(p, n, dest);
    case FieldPlacer::Rule::text:
      return place_plain_text(p, n, plain_text_limit(placer.field()), printable, dest);
  }
  return false;
}

}  // namespace kvpay::cli
