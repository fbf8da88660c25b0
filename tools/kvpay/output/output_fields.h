// What the writers share: which output fields a call reported, and the
// output fields laid out once for writing many rows.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_blocks.h"
#include "common/decimal_text.h"
#include "common/pricing.h"
#include "common/return_codes.h"
#include "kvpay/kvpay.h"

namespace kvpay::cli {

// The bytes of field f in the call's records.
inline const char* field_bytes(const CallRecords& call, const kvpay_field& f) {
  return call.record(f.record_id) + f.offset;
}

// A call's ResultRecord and PaymentRecord end to end, followed by blanks that
// let a DecimalWriter read any field as blocks.
struct PaddedCall {
  static constexpr std::size_t kBytes = KVPAY_RESULT_RECORD_SIZE + KVPAY_PAYMENT_RECORD_SIZE;
  char bytes[kBytes + DecimalWriter::kSlack];

  explicit PaddedCall(const CallRecords& call) {
    std::memcpy(bytes, call.result.data(), call.result.size());
    std::memcpy(bytes + call.result.size(), call.payment.data(), call.payment.size());
    std::memset(bytes + kBytes, ' ', DecimalWriter::kSlack);
  }
};

// One output field as the writers show it.
struct OutputField {
  const kvpay_field* field;
  std::size_t at;  // of its first byte in PaddedCall::bytes
  bool text;       // shown as its bytes, not as a decimal
  DecimalWriter decimal;
  // A figure of a plain() decimal, whose bytes FigureBytes checks with
  // those of the row's other such figures.
  bool checked_by_row;
  // At most 16 bytes, read as one block (PaddedCall::bytes has room for it).
  bool one_block;

  std::string_view bytes_in(const PaddedCall& call) const {
    return {call.bytes + at, static_cast<std::size_t>(field->width)};
  }
  // A calculated call reports every output field; any other call only the
  // fields it wrote, which are those no longer blank as the host left them.
  // Whether the call wrote this field (asked for a call that did not
  // calculate).
  bool written_in(const PaddedCall& call) const {
    if (one_block) {
      const Bytes16 blank = Bytes16::load(call.bytes + at).equal(' ');
      return ((~blank).mask() & first_bits(static_cast<std::size_t>(field->width))) != 0;
    }
    for (char c : bytes_in(call))
      if (c != ' ') return true;
    return false;
  }
};

// Text known in advance, copied as one block of kBytes (the bytes after it
// are overwritten by what follows or cut off) when it is that short.
template <std::size_t Block>
class FixedText {
 public:
  static constexpr std::size_t kBytes = Block;
  explicit FixedText(std::string text = {}) : text_(std::move(text)) {
    std::copy_n(text_.begin(), std::min(text_.size(), kBytes), block_.begin());
  }
  // dest has room for size() + kBytes bytes.
  char* write(char* dest) const { return fits() ? write_block(dest) : write_long(dest); }
  // write() for a text that fits().
  char* write_block(char* dest) const {
    std::memcpy(dest, block_.data(), kBytes);
    return dest + text_.size();
  }
  bool fits() const { return text_.size() <= kBytes; }
  std::size_t size() const { return text_.size(); }

 private:
  char* write_long(char* dest) const {
    std::memcpy(dest, text_.data(), text_.size());
    return dest + text_.size();
  }

  std::string text_;
  std::array<char, kBytes> block_{};
};

// What a row shows for each two-digit ReturnCode, built once: the text of
// its code and outcome, and whether the call calculated (as code_facts()
// tells). A block of 80 holds the longest, the JSON members of a rejection.
struct CodeText {
  using Text = FixedText<80>;
  Text text;
  bool calculated = false;
};
using CodeTexts = std::array<CodeText, kTwoDigitCodes>;
// text_of(code, outcome) gives the text of each.
template <class TextOf>
CodeTexts code_texts(TextOf text_of) {
  CodeTexts texts;
  for (std::size_t i = 0; i < kTwoDigitCodes; ++i) {
    const char code[2] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)};
    const CodeFacts& facts = *code_facts({code, 2});
    texts[i] = {CodeText::Text(text_of(std::string_view(code, 2), facts.outcome)),
                facts.calculated};
  }
  return texts;
}

// The code text a row shows and whether its call calculated: the text built
// once for its two-digit code, or, for a code outside the table, one made
// for the row by text_of(code, outcome).
class RowCode {
 public:
  template <class TextOf>
  RowCode(const CodeTexts& texts, std::string_view code, const CallRecords& call, TextOf text_of) {
    const int index = code_index(code);
    if (index >= 0) {
      known_ = &texts[static_cast<std::size_t>(index)];
      calculated_ = known_->calculated;
    } else {
      made_ = text_of(code, outcome_of(code));
      calculated_ = call.calculated();
    }
  }
  bool calculated() const { return calculated_; }
  std::size_t size() const { return known_ != nullptr ? known_->text.size() : made_.size(); }
  // Writes the text at dest (with room for CodeText::Text's block); returns
  // the end of the text.
  char* write(char* dest) const {
    if (known_ != nullptr) return known_->text.write(dest);
    std::memcpy(dest, made_.data(), made_.size());
    return dest + made_.size();
  }

 private:
  const CodeText* known_ = nullptr;
  std::string made_;
  bool calculated_ = false;
};

// The fields of layout().outputs, in order.
const std::vector<OutputField>& output_fields();

// Where the bytes of field f lie in PaddedCall::bytes.
std::size_t padded_at(const kvpay_field& f);

// The return code of a call, read from its PaddedCall where it was found
// once.
class CodeBytes {
 public:
  CodeBytes();
  std::string_view in(const PaddedCall& call) const { return {call.bytes + at_, width_}; }

 private:
  std::size_t at_, width_;
};

// The figures of a row (OutputField::checked_by_row) checked at once: when
// all hold digits, each is written by DecimalWriter::write_digits, as
// write() would write it, without checking it again.
class FigureBytes {
 public:
  explicit FigureBytes(const std::vector<OutputField>& fields);
  // True when every byte of those figures in call is a digit.
  bool all_digits(const PaddedCall& call) const;
  // The same check a word of eight bytes at a time: all_digits on a machine
  // without SSE2 (and, for the tests, on any).
  bool all_digits_by_words(const PaddedCall& call) const;
  // The index of each field that is not checked (in order), then the number
  // of fields: where each run of checked figures ends.
  const std::vector<std::size_t>& run_ends() const { return run_ends_; }

 private:
  // The bytes checked: whole blocks of 16, within PaddedCall::bytes.
  static constexpr std::size_t kChecked = (PaddedCall::kBytes + 15) / 16 * 16;
  static_assert(kChecked <= sizeof(PaddedCall::bytes));
  // By byte of PaddedCall::bytes: 0xFF where a figure's digit must be, else 0.
  alignas(16) unsigned char digit_[kChecked] = {};
  // By byte: the most that byte - '0' may be, 9 where a figure's digit must
  // be, else 0xFF (any byte).
  alignas(16) unsigned char most_[kChecked];
  std::vector<std::size_t> run_ends_;
};

}  // namespace kvpay::cli
