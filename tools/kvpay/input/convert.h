// From the named values of a claim row to the three records a host passes.
// Every front end converts through here, so that a value becomes the bytes
// of its field by one rule everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/pricing.h"
#include "input/input_row.h"

namespace kvpay::cli {

// Fills records from row. An empty or absent value leaves its field blank,
// so that the routine's own edits judge it. Returns "" on success, else the
// first problem as "column: reason"; a value is never rounded or cut to fit.
std::string to_records(const InputRow& row, ClaimRecords& records);

// One value of a claim row by its column name, as text: what a CSV field, a
// form field or a database column holds.
struct NamedValue {
  std::string_view column;
  std::string_view text;
};

// Fills records from named values in any order, by the rules of to_records
// for text values, the way a CSV row is read: a column that is missing or
// empty leaves its field blank; the column "id" is skipped (the caller keeps
// the identifier). Returns "" on success, else the row error as the tool
// reports it: "unknown column: 'x', 'y'", "column 'age' appears twice", or
// the first problem of a value in column order ("charges: '12x.50' is not a
// decimal number").
//
//   const NamedValue values[] = {{"day_count", "3"}, {"charges", "20000.00"}};
//   ClaimRecords records;
//   if (std::string error = records_from_named(values, records); !error.empty()) ...
std::string records_from_named(std::span<const NamedValue> values, ClaimRecords& records);

// Places one value into the field f at dest (f.width bytes) by the same
// rules; an empty or absent value leaves the bytes as they are. Returns "" or
// the reason.
std::string put_value(const kvpay_field& f, const InputValue& v, char* dest);

// put_value with the rule for the field chosen once: readers that place
// many rows keep one per field.
class FieldPlacer {
 public:
  // How a field takes its value: a list of codes, digits, a date, text.
  enum class Rule : std::uint8_t { codes, digits, date, text };
  // f is input field number `input` (an index into layout().inputs).
  FieldPlacer(const kvpay_field& f, std::size_t input);
  const kvpay_field& field() const { return *field_; }
  Rule rule() const { return rule_; }
  std::size_t input() const { return input_; }
  // The records of a claim as placers address them: claim, provider, wage
  // index.
  using Bases = char* [3];
  static void bases_of(ClaimRecords& records, Bases& bases) {
    bases[0] = records.claim.data();
    bases[1] = records.provider.data();
    bases[2] = records.wage_index.data();
  }
  // The field's first byte: offset() bytes into bases[base()].
  char* dest(const Bases& bases) const { return bases[base_] + offset_; }
  std::uint8_t base() const { return base_; }
  std::size_t offset() const { return offset_; }
  // Places text (a CSV field, a JSON string) into the field at dest;
  // returns "" or the reason. (Inline: the usual value is placed without a
  // string made, returned and looked at.)
  std::string put(std::string_view text, char* dest) const {
    if (put_plain(text, dest)) return {};
    return put_checked(text, dest);
  }
  // put by the full rules alone, which judge every value and name its
  // problem; put tries the usual value's quick placing first, which must
  // place the same bytes.
  std::string put_checked(std::string_view text, char* dest) const;
  // The same for a JSON number as written: only a digit field takes one.
  std::string put_number(std::string_view text, char* dest) const;
  // The same for a JSON array of strings: only a list of codes takes one.
  std::string put_list(std::span<const std::string_view> items, char* dest) const;
  std::string put_list(std::span<const std::string> items, char* dest) const;

 private:
  // put for a value that meets every rule of the field as it stands, which
  // builds no message: places it and returns true. Returns false for any
  // other value, which put_checked places or refuses; having placed nothing,
  // or (a list of codes) only codes that put_checked places the same.
  // (put_plain_padded, plain_values.h, for text copied where it may be read
  // past its end.)
  bool put_plain(std::string_view text, char* dest) const;
  const kvpay_field* field_;
  std::size_t input_;
  std::size_t offset_;
  std::uint8_t base_;
  Rule rule_;
};

// A placer for each field of layout().inputs, in that order.
const std::vector<FieldPlacer>& input_placers();

// The problem that to_records reports among those of a row's values, for
// readers that place values in the order of their columns: the first in the
// order of the input fields.
class FirstProblem {
 public:
  // Whether a problem of input field i could still be the one reported.
  bool open(std::size_t i) const { return i < index_; }
  void offer(std::size_t i, std::string problem) {
    if (problem.empty() || i >= index_) return;
    index_ = i;
    text_ = std::move(problem);
  }
  // "column: reason", or "". (Inline: nearly every row has no problem.)
  std::string message() const { return index_ == kNone ? std::string{} : named(); }

 private:
  std::string named() const;
  static constexpr std::size_t kNone = ~std::size_t{0};
  std::size_t index_ = kNone;
  std::string text_;
};

}  // namespace kvpay::cli
