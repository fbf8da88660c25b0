// CSV as RFC 4180 defines it: fields separated by commas, rows ended by LF or
// CRLF; a field in double quotes may hold commas, line breaks and quotes
// (written twice). One grammar serves the reader that finds where a row ends
// and the parser that splits a row into its fields. A run may separate its
// fields by another byte (a tab, a semicolon): every function takes it as
// `delimiter`, a comma unless given, and the rules stay the same with that
// byte in the place of the comma.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_blocks.h"

namespace kvpay::cli {

enum class CsvState : std::uint8_t {
  field_start,      // at the first byte of a field
  unquoted,         // inside a field that did not start with a quote
  quoted,           // inside a quoted field
  quote_in_quoted,  // just after a quote inside a quoted field
};

// The delimiter a run names: "tab", or one byte other than a quote, CR and
// LF (which would make rows ambiguous). False for any other text.
bool csv_delimiter(std::string_view name, char& delimiter);

// Advances state over byte c. Returns true when c ends the row: a line feed
// outside quotes. The state is then field_start again.
inline bool csv_step(CsvState& state, char c, char delimiter = ',') {
  switch (state) {
    case CsvState::field_start:
      if (c == '"')
        state = CsvState::quoted;
      else if (c == '\n')
        return true;
      else if (c != delimiter)
        state = CsvState::unquoted;
      return false;
    case CsvState::unquoted:
      if (c == delimiter)
        state = CsvState::field_start;
      else if (c == '\n') {
        state = CsvState::field_start;
        return true;
      }
      return false;
    case CsvState::quoted:
      if (c == '"') state = CsvState::quote_in_quoted;
      return false;
    case CsvState::quote_in_quoted:
      if (c == '"')
        state = CsvState::quoted;
      else if (c == delimiter)
        state = CsvState::field_start;
      else if (c == '\n') {
        state = CsvState::field_start;
        return true;
      } else
        state = CsvState::unquoted;
      return false;
  }
  return false;
}

// The first delimiter in [p, end), or end. Fields are short: eight bytes are
// looked at together, and no library call is made.
inline const char* next_delimiter(const char* p, const char* const end, char delimiter) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kEachByte = 0x0101010101010101;
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      // A zero byte for each delimiter.
      const std::uint64_t x = w ^ (static_cast<unsigned char>(delimiter) * kEachByte);
      // The lowest byte that is zero sets its top bit here; bytes above it
      // may be set wrongly, those below never.
      const std::uint64_t zero = (x - kEachByte) & ~x & (0x80 * kEachByte);
      if (zero != 0) return p + std::countr_zero(zero) / 8;
      p += 8;
    }
  }
  while (p != end && *p != delimiter) ++p;
  return p;
}

// For a row without quotes or line feeds, the common case, calls
// field(index, text) for each field, the row's text cut at each delimiter,
// and returns the number of fields. Returns 0, calling nothing, for any
// other row, which split_csv_row reads.
template <class Field>
std::size_t for_each_plain_field(std::string_view row, Field&& field, char delimiter = ',') {
  if (row.find('"') != std::string_view::npos || row.find('\n') != std::string_view::npos) return 0;
  std::size_t count = 0;
  const char* from = row.data();
  const char* const end = from + row.size();
  for (;;) {
    const char* const comma = next_delimiter(from, end, delimiter);
    field(count++, std::string_view(from, static_cast<std::size_t>(comma - from)));
    if (comma == end) return count;
    from = comma + 1;
  }
}

// Bytes that the readers of a padded row below may read past its end.
inline constexpr std::size_t kRowReadAhead = 16;

// What the fast reading of a row needs to know of it before its fields: a
// row is plain without quotes and line feeds, whose fields are cut at each
// delimiter (as for_each_plain_field cuts them); printable when every byte,
// delimiters too, is printable ASCII.
struct RowForm {
  bool plain;
  bool printable;
};

// The form of the n bytes at p, followed by at least kRowReadAhead readable
// bytes (whatever they hold), looked at sixteen at a time.
inline RowForm padded_row_form(const char* p, std::size_t n) {
  // (Printable bytes gathered, not the others: one step fewer a block.)
  Bytes16 special, printable = ~Bytes16();
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const Bytes16 b = Bytes16::load(p + i);
    special = special | b.equal('"') | b.equal('\n');
    printable = printable & b.within(0x20, 0x7e);
  }
  std::uint32_t special_bits = special.mask(), odd_bits = ~printable.mask() & 0xffff;
  if (i < n) {
    const Bytes16 b = Bytes16::load(p + i);
    const std::uint32_t used = first_bits(n - i);
    special_bits |= (b.equal('"') | b.equal('\n')).mask() & used;
    odd_bits |= ~b.within(0x20, 0x7e).mask() & used;
  }
  return {special_bits == 0, odd_bits == 0};
}

// for_each_plain_field for a plain row (padded_row_form) of n bytes at p,
// followed by at least kRowReadAhead readable bytes: its delimiters found
// sixteen bytes at a time.
template <class Field>
std::size_t for_each_padded_field(const char* p, std::size_t n, char delimiter, Field&& field) {
  std::size_t count = 0;
  std::size_t from = 0;
  for (std::size_t i = 0; i < n; i += 16) {
    std::uint32_t at = Bytes16::load(p + i).equal(delimiter).mask();
    if (n - i < 16) at &= first_bits(n - i);
    for (; at != 0; at &= at - 1) {
      const std::size_t end = i + static_cast<std::size_t>(std::countr_zero(at));
      field(count++, std::string_view(p + from, end - from));
      from = end + 1;
    }
  }
  field(count++, std::string_view(p + from, n - from));
  return count;
}

// Splits one row, given without its line ending, into fields (quotes
// removed, doubled quotes made single). Returns "" or what is malformed.
std::string split_csv_row(std::string_view row, std::vector<std::string>& fields,
                          char delimiter = ',');

// Appends field to out, in quotes when it holds the delimiter, a quote, CR or
// LF.
void append_csv_field(std::string& out, std::string_view field, char delimiter = ',');

// The most bytes a field of this many bytes takes written out: every byte a
// quote, doubled, within quotes.
constexpr std::size_t csv_field_room(std::size_t bytes) { return 2 * bytes + 2; }

// The same written at dest, which has room for csv_field_room(field.size())
// bytes. Returns the end of what was written.
char* write_csv_field(char* dest, std::string_view field, char delimiter = ',');

// write_csv_field at a dest writable for csv_field_room(field.size()) + 16
// bytes: a field of at most 16 bytes without the delimiter, quotes and line
// breaks (the usual one) is copied, then checked as one block.
inline char* write_short_csv_field(char* dest, std::string_view field, char delimiter = ',') {
  const std::size_t n = field.size();
  if (n > 16) return write_csv_field(dest, field, delimiter);
  copy_short(dest, field.data(), n);
  const Bytes16 bytes = Bytes16::load(dest);
  const Bytes16 special =
      bytes.equal(delimiter) | bytes.equal('"') | bytes.equal('\r') | bytes.equal('\n');
  if ((special.mask() & first_bits(n)) != 0) return write_csv_field(dest, field, delimiter);
  return dest + n;
}

}  // namespace kvpay::cli
