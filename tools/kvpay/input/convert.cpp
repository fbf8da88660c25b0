#include "input/convert.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/decimal_text.h"
#include "common/layout_view.h"
#include "common/messages.h"
#include "input/plain_values.h"

namespace kvpay::cli {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Called for every value of every row: plain loops, as the values are short.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool printable(char c) { return c >= 0x20 && c <= 0x7e; }

bool printable(std::string_view s) {
  for (char c : s)
    if (!printable(c)) return false;
  return true;
}

// date: is_date(f), asked once per field.
std::string put_text(const kvpay_field& f, bool date, std::string_view s, char* dest) {
  if (s.empty()) return {};
  if (date) {
    if (!place_date(s.data(), s.size(), dest))
      return quoted(s) + " is not a date (YYYYMMDD or YYYY-MM-DD)";
    return {};
  }
  if (!printable(s)) return quoted(s) + " holds a byte that is not printable ASCII";
  if (s.size() > static_cast<std::size_t>(f.width))
    return quoted(s) + " is longer than " + std::to_string(f.width) +
           (f.width == 1 ? " character" : " characters");
  for (std::size_t i = 0; i < s.size(); ++i) dest[i] = s[i];  // a few bytes
  return {};
}

// Places codes left-justified, one per entry, in order; an empty code leaves
// its entry blank, and empty codes after the last one do not count. Each code
// is checked and placed as it is met, in one pass and without a list, and the
// first problem kept, since a count above the entries goes first.
// each_code(visit) calls visit(code) for every code in order; kListed: the
// codes are items of a list, which may hold the separator of a code text.
template <bool kListed, class EachCode>
std::string put_codes(const kvpay_field& f, EachCode&& each_code, char* dest) {
  const std::size_t width = static_cast<std::size_t>(entry_width(f));
  const std::size_t entries = static_cast<std::size_t>(f.entries);
  std::size_t used = 0;  // up to the last code that is not blank
  std::size_t i = 0;
  std::string problem;
  each_code([&](std::string_view text) {
    const std::string_view code = trim(text);
    if (!code.empty()) {
      used = i + 1;
      if (!problem.empty() || used > entries) {
        // Only the count can still be reported.
      } else if (!printable(code)) {
        problem = "code " + quoted(code) + " holds a byte that is not printable ASCII";
      } else if (kListed && code.find(';') != std::string_view::npos) {
        problem = "code " + quoted(code) + " holds a ';'";
      } else if (code.size() > width) {
        problem =
            "code " + quoted(code) + " is longer than " + std::to_string(width) + " characters";
      } else {
        for (std::size_t k = 0; k < code.size(); ++k) dest[i * width + k] = code[k];
      }
    }
    ++i;
  });
  if (used > entries) return std::to_string(used) + " codes; at most " + std::to_string(f.entries);
  return problem;
}

// One code as put_codes places it when it stands as it is: none with a blank
// at either end, a byte that is not printable ASCII, more characters than an
// entry holds (or, kListed, a ';'), and within the entries. Returns false for
// any other, which put_codes judges. (The codes of one text are known to be
// printable: their text was checked as it was cut.)
template <bool kListed>
bool put_plain_code(std::string_view code, std::size_t i, std::size_t width, std::size_t entries,
                    char* dest) {
  if (code.empty()) return true;
  if (i >= entries || code.size() > width || is_blank(code.front()) || is_blank(code.back()))
    return false;
  if constexpr (kListed) {
    for (char c : code)
      if (!printable(c) || c == ';') return false;
  }
  if (code.size() <= 16)
    copy_short(dest + i * width, code.data(), code.size());
  else
    std::memcpy(dest + i * width, code.data(), code.size());
  return true;
}

// The same for the items of a list, which put_code_list judges.
template <class Item>
bool put_plain_code_list(const kvpay_field& f, std::span<const Item> items, char* dest) {
  const std::size_t width = static_cast<std::size_t>(entry_width(f));
  const std::size_t entries = static_cast<std::size_t>(f.entries);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!put_plain_code<true>(items[i], i, width, entries, dest)) return false;
  return true;
}

// put_codes for the items of a list.
template <class Item>
std::string put_code_list(const kvpay_field& f, std::span<const Item> items, char* dest) {
  return put_codes<true>(
      f,
      [&](auto&& visit) {
        for (const Item& item : items) visit(item);
      },
      dest);
}

// put_codes for the codes of s, one string with ';' between codes. (Kept
// out of line: FieldPlacer::put, which places every field of every CSV row,
// stays small.)
[[gnu::noinline]] std::string put_code_text(const kvpay_field& f, std::string_view s, char* dest) {
  return put_codes<false>(
      f,
      [&](auto&& visit) {
        const char* from = s.data();
        const char* const end = from + s.size();
        for (;;) {
          const char* stop = from;
          while (stop != end && *stop != ';') ++stop;
          visit(std::string_view(from, static_cast<std::size_t>(stop - from)));
          if (stop == end) break;
          from = stop + 1;
        }
      },
      dest);
}

}  // namespace

namespace {

std::string place(const FieldPlacer& placer, const InputValue& v, char* dest) {
  using Kind = InputValue::Kind;
  switch (v.kind) {
    case Kind::absent:
      return {};
    case Kind::text:
      return placer.put(v.text, dest);
    case Kind::number:
      return placer.put_number(v.text, dest);
    case Kind::list:
      return placer.put_list(std::span<const std::string>(v.items), dest);
  }
  return {};
}

}  // namespace

std::string put_value(const kvpay_field& f, const InputValue& v, char* dest) {
  return place(FieldPlacer(f, 0), v, dest);
}

FieldPlacer::FieldPlacer(const kvpay_field& f, std::size_t input)
    : field_(&f),
      input_(input),
      offset_(static_cast<std::size_t>(f.offset)),
      base_(f.record_id == KVPAY_CLAIM_RECORD      ? 0
            : f.record_id == KVPAY_PROVIDER_RECORD ? 1
                                                   : 2),
      rule_(is_code_list(f) ? Rule::codes
            : is_digits(f)  ? Rule::digits
            : is_date(f)    ? Rule::date
                            : Rule::text) {}

bool FieldPlacer::put_plain(std::string_view text, char* dest) const {
  // The text copied where it may be read past its end. A longer one is left
  // to put_checked: no digits, date or short text is that long, and a list
  // of codes rarely.
  constexpr std::size_t kLongest = 64;
  const std::size_t n = text.size();
  if (n > kLongest) return false;
  char padded[kLongest + kPlainReadAhead] = {};
  if (n <= 16)
    copy_short(padded, text.data(), n);
  else
    std::memcpy(padded, text.data(), n);
  return put_plain_padded(*this, {padded, n}, dest, false);
}

std::string FieldPlacer::put_checked(std::string_view text, char* dest) const {
  switch (rule_) {
    case Rule::codes:
      return put_code_text(*field_, text, dest);
    case Rule::digits: {
      const std::string_view s = trim(text);
      if (s.empty()) return {};
      return put_decimal(s, *field_, dest);
    }
    case Rule::date:
    case Rule::text:
      break;
  }
  return put_text(*field_, rule_ == Rule::date, text, dest);
}

std::string FieldPlacer::put_number(std::string_view text, char* dest) const {
  switch (rule_) {
    case Rule::codes:
      return "expected a list of codes, not a number";
    case Rule::digits:
      return put(text, dest);
    case Rule::date:
    case Rule::text:
      break;
  }
  return "expected a string, not a number";
}

std::string FieldPlacer::put_list(std::span<const std::string_view> items, char* dest) const {
  if (rule_ != Rule::codes) return "expected a single value, not a list";
  if (put_plain_code_list(*field_, items, dest)) return {};
  return put_code_list(*field_, items, dest);
}

std::string FieldPlacer::put_list(std::span<const std::string> items, char* dest) const {
  if (rule_ != Rule::codes) return "expected a single value, not a list";
  if (put_plain_code_list(*field_, items, dest)) return {};
  return put_code_list(*field_, items, dest);
}

const std::vector<FieldPlacer>& input_placers() {
  static const std::vector<FieldPlacer> placers = [] {
    std::vector<FieldPlacer> out;
    const auto& inputs = layout().inputs;
    for (std::size_t i = 0; i < inputs.size(); ++i) out.emplace_back(*inputs[i], i);
    return out;
  }();
  return placers;
}

std::string FirstProblem::named() const {
  return std::string(layout().inputs[index_]->column) + ": " + text_;
}

std::string to_records(const InputRow& row, ClaimRecords& records) {
  records.clear();
  FieldPlacer::Bases bases;
  FieldPlacer::bases_of(records, bases);
  for (const FieldPlacer& placer : input_placers()) {
    if (placer.input() >= row.values.size()) break;
    std::string problem = place(placer, row.values[placer.input()], placer.dest(bases));
    if (!problem.empty()) return std::string(placer.field().column) + ": " + problem;
  }
  return {};
}

std::string records_from_named(std::span<const NamedValue> values, ClaimRecords& records) {
  records.clear();
  const ColumnSet& columns = claim_columns();
  std::vector<const NamedValue*> by_column(columns.size(), nullptr);
  std::string unknown;
  for (const NamedValue& v : values) {
    if (v.column == kIdColumn) continue;
    const int i = columns.index(v.column);
    if (i < 0) {
      if (!unknown.empty()) unknown += ", ";
      unknown += quoted(v.column);
      continue;
    }
    const NamedValue*& slot = by_column[static_cast<std::size_t>(i)];
    if (slot != nullptr) return "column " + quoted(v.column) + " appears twice";
    slot = &v;
  }
  if (!unknown.empty()) return "unknown column: " + unknown;
  FieldPlacer::Bases bases;
  FieldPlacer::bases_of(records, bases);
  for (const FieldPlacer& placer : input_placers()) {
    const NamedValue* v = by_column[placer.input()];
    if (v == nullptr) continue;
    std::string problem = placer.put(v->text, placer.dest(bases));
    if (!problem.empty()) return std::string(placer.field().column) + ": " + problem;
  }
  return {};
}

}  // namespace kvpay::cli
