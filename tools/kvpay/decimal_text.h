// Decimal texts to and from digit fields: "20000.00" into the 9 digits
// "002000000" of a field with 2 decimals, and back. Nothing is rounded or
// cut: a text that the field cannot hold exactly is refused with the reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kvpay/kvpay.h"

namespace kvpay::cli {

// Writes the decimal `text` ("12", "0.5", "-1.0234", ".25") into the digit
// field f at dest (f.width bytes). A minus sign is accepted only for a signed
// field, whose sign goes into its last byte. Decimals beyond the field's are
// accepted only when they are zeros. Returns "" on success, else the reason.
std::string put_decimal(std::string_view text, const kvpay_field& f, char* dest);

// Appends the value of the digit field f at src as a decimal with the
// field's scale ("2017.36", "0.75665", "82540"). Returns false, appending
// nothing, when the field holds anything but digits (and a sign byte).
bool append_decimal(std::string& out, const kvpay_field& f, const char* src);

// The same written at dest, which has room for f.width + 3 bytes. Returns the
// end of what was written, or nullptr, writing nothing, when the field holds
// anything but digits (and a sign byte).
char* write_decimal(char* dest, const kvpay_field& f, const char* src);

// write_decimal for the same field over many records, its shape worked out
// once. write() reads up to kSlack bytes past the field's first byte and
// writes up to kSlack bytes past the end of what it returns (bytes that a
// later write overwrites or the caller cuts off), so that each part is
// copied as one fixed-size block.
class DecimalWriter {
 public:
  static constexpr int kSlack = 32;
  explicit DecimalWriter(const kvpay_field& f);
  // As write_decimal(dest, f, src): the end of what was written, or nullptr
  // when the field holds anything but digits (and a sign byte). src must be
  // readable for kSlack bytes, dest writable for f.width + 3 + kSlack.
  char* write(char* dest, const char* src) const;

 private:
  const kvpay_field* field_;
  int width_;
  int decimals_;
  int whole_;  // digits before the point
  bool signed_;
  bool blocks_;  // short enough for the block copies (else write_decimal)
  // Bytes of the two words read: the digits before the last, and (set) the
  // bytes after the whole part's first whole_ - 1.
  std::uint64_t digits_lo_ = 0, digits_hi_ = 0, past_zeros_ = 0;
};

// A value for a message: quoted, at most 40 bytes, non-printable bytes as \xNN.
// (Pass a string_view: for a std::string argument, lookup prefers std::quoted.)
std::string quoted(std::string_view value);

}  // namespace kvpay::cli
