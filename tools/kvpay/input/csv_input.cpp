#include "input/csv_input.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "common/csv.h"
#include "common/decimal_text.h"
#include "common/layout_view.h"
#include "common/messages.h"
#include "input/convert.h"
#include "input/plain_values.h"

namespace kvpay::cli {
namespace {

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

void add_problem(std::string& problems, const std::string& problem) {
  if (!problems.empty()) problems += "; ";
  problems += problem;
}

// Sets the row's identifier, which goes on into JSON output and so must be
// UTF-8. Returns "" or the problem.
// (Inline, with the message out of line: every row takes its id, and nearly
// every id is valid.)
[[gnu::noinline]] std::string id_problem(std::string_view text) {
  return "id: " + quoted(text) + " is not valid UTF-8";
}
inline std::string take_id(std::string_view text, bool& has_id, std::string& id) {
  bool ascii = true;  // as most identifiers are, which is valid UTF-8
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii && !simdjson::validate_utf8(text.data(), text.size())) return id_problem(text);
  has_id = true;
  id.assign(text);
  return {};
}

std::string field_count_problem(std::size_t fields, std::size_t columns) {
  return std::to_string(fields) + " fields; the header has " + std::to_string(columns);
}

}  // namespace

std::string CsvColumns::read_header(std::string_view header_row) {
  std::vector<std::string> names;
  std::string problem = split_csv_row(header_row, names, delimiter_);
  if (!problem.empty()) return "header: " + problem;

  slots_.clear();
  id_at_ = kNoId;
  std::string problems;
  std::vector<std::string_view> seen;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = trim(names[i]);
    const std::string where = " (column " + std::to_string(i + 1) + ")";
    for (std::string_view s : seen)
      if (s == name) add_problem(problems, "repeated column " + quoted(name) + where);
    seen.push_back(name);
    if (name == kIdColumn) {
      if (id_at_ == kNoId) id_at_ = i;
      slots_.push_back(kId);
      continue;
    }
    const int index = columns_->index(name);
    if (index < 0)
      add_problem(problems, name.empty() ? "unnamed column" + where
                                         : "unknown column " + quoted(name) + where);
    slots_.push_back(index < 0 ? kUnknown : index);
  }
  // One unknown column that holds another usual delimiter: the file is
  // likely separated by that byte.
  if (!problems.empty() && names.size() == 1) {
    for (char other : {',', ';', '\t', '|'})
      if (other != delimiter_ && names[0].find(other) != std::string::npos) {
        add_problem(problems, "are the fields separated by " +
                                  (other == '\t' ? std::string("tabs") : quoted({&other, 1})) +
                                  "? (--delimiter)");
        break;
      }
  }
  placers_.clear();
  for (int slot : slots_)
    placers_.push_back(
        reads_claims() && slot >= 0 ? &input_placers()[static_cast<std::size_t>(slot)] : nullptr);
  plain_.clear();
  for (std::size_t i = 0; i < placers_.size(); ++i)
    plain_.push_back(plain_column(placers_[i], i == id_at_));
  // Fields past the header's columns are skipped: a padded row has at most
  // one field more than its bytes, and so needs no test of its positions.
  plain_.resize(std::max(plain_.size(), kPaddedRowBytes + 1), plain_column(nullptr, false));
  return problems.empty() ? std::string{} : "header: " + problems;
}

std::vector<std::string_view> CsvColumns::missing() const {
  std::vector<bool> named(columns_->size(), false);
  for (int slot : slots_)
    if (slot >= 0) named[static_cast<std::size_t>(slot)] = true;
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < named.size(); ++i)
    if (!named[i]) names.push_back(columns_->name(i));
  return names;
}

CsvColumns::PlainColumn CsvColumns::plain_column(const FieldPlacer* placer, bool is_id) {
  using Kind = PlainColumn::Kind;
  if (placer == nullptr) return {is_id ? Kind::id : Kind::skip, 0, 0, 0, 0, nullptr};
  const kvpay_field& f = placer->field();
  const auto offset = static_cast<std::uint32_t>(placer->offset());
  const std::uint8_t base = placer->base();
  switch (placer->rule()) {
    case FieldPlacer::Rule::codes: {
      const auto width = static_cast<std::uint32_t>(entry_width(f));
      if (width > 16) break;
      return {Kind::codes, width, static_cast<std::uint32_t>(f.entries), offset, base, placer};
    }
    case FieldPlacer::Rule::digits:
      if (!plain_decimal_field(f)) break;
      return {Kind::digits,
              static_cast<std::uint32_t>(f.width),
              static_cast<std::uint32_t>(f.decimals),
              offset,
              base,
              placer};
    case FieldPlacer::Rule::date:
      return {Kind::date, 0, 0, offset, base, placer};
    case FieldPlacer::Rule::text:
      return {Kind::text, static_cast<std::uint32_t>(plain_text_limit(f)), 0, offset, base, placer};
  }
  return {Kind::other, 0, 0, offset, base, placer};
}

template <class Value>
std::string CsvColumns::each_field(std::string_view row_text, std::vector<std::string>& fields,
                                   bool& has_id, std::string& id, Value&& value) const {
  // A row without quotes goes straight to value(); its checks are those
  // below, in the same order. (Positions are compared with locals: value()
  // makes calls, after which members would be read again for every field.)
  const std::size_t columns = slots_.size();
  const std::size_t id_at = id_at_;
  const char delimiter = delimiter_;
  std::string problem;
  const std::size_t plain = for_each_plain_field(
      row_text,
      [&](std::size_t i, std::string_view text) {
        if (i >= columns || !problem.empty()) return;
        if (i == id_at)
          problem = take_id(text, has_id, id);
        else
          value(i, text);
      },
      delimiter);
  if (plain > 0) {
    if (!problem.empty()) return problem;
    if (plain != columns) return field_count_problem(plain, columns);
    return {};
  }

  problem = split_csv_row(row_text, fields, delimiter);
  if (!problem.empty()) return problem;
  // The identifier is passed on even when the rest of the row is refused.
  if (id_at < fields.size()) {
    problem = take_id(fields[id_at], has_id, id);
    if (!problem.empty()) return problem;
  }
  // The fields at the header's places are passed on also when their number
  // is wrong, as those of a row without quotes are.
  for (std::size_t i = 0; i < fields.size() && i < columns; ++i)
    if (i != id_at) value(i, fields[i]);
  if (fields.size() != columns) return field_count_problem(fields.size(), columns);
  return {};
}

std::string CsvColumns::to_row(std::string_view row_text, std::vector<std::string>& fields,
                               InputRow& row) const {
  row.reset(columns_->size());
  return each_field(row_text, fields, row.has_id, row.id, [&](std::size_t i, auto& text) {
    InputValue& v = row.values[static_cast<std::size_t>(slots_[i])];
    v.kind = InputValue::Kind::text;
    if constexpr (std::is_same_v<std::remove_const_t<std::remove_reference_t<decltype(text)>>,
                                 std::string>)
      v.text.swap(text);  // a field of a row with quotes, split into fields
    else
      v.text.assign(text);
  });
}

std::string CsvColumns::to_records(std::string_view row_text, std::vector<std::string>& fields,
                                   ClaimRecords& records, bool& has_id, std::string& id) const {
  has_id = false;
  id.clear();
  records.clear();
  // The usual row is copied where its bytes can be read in blocks past its
  // end, and read by plain_to_records; any other row, or one that it leaves,
  // by the fields and placers one at a time.
  const std::size_t n = row_text.size();
  if (n <= kPaddedRowBytes) {
    char padded[kPaddedRowBytes + kRowReadAhead];
    std::memcpy(padded, row_text.data(), n);
    std::memset(padded + n, 0, kRowReadAhead);
    const RowForm form = padded_row_form(padded, n);
    std::string problem;
    if (form.plain && plain_to_records(padded, n, form.printable, records, has_id, id, problem))
      return problem;
    has_id = false;
    id.clear();
    records.clear();
  }
  FieldPlacer::Bases bases;
  FieldPlacer::bases_of(records, bases);
  FirstProblem problem;
  // (A local: placing makes calls, after which the member would be read
  // again for every field.)
  const FieldPlacer* const* const placers = placers_.data();
  std::string form_problem =
      each_field(row_text, fields, has_id, id, [&](std::size_t i, std::string_view text) {
        const FieldPlacer* placer = placers[i];
        if (placer != nullptr && problem.open(placer->input()))
          problem.offer(placer->input(), placer->put(text, placer->dest(bases)));
      });
  if (!form_problem.empty()) return form_problem;
  return problem.message();
}

bool CsvColumns::plain_to_records(const char* row, std::size_t n, bool printable,
                                  ClaimRecords& records, bool& has_id, std::string& id,
                                  std::string& problem) const {
  FieldPlacer::Bases bases;
  FieldPlacer::bases_of(records, bases);
  FirstProblem first;
  // (Locals: placing makes calls, after which members would be read again
  // for every field.)
  const PlainColumn* const plan = plain_.data();
  const std::size_t columns = placers_.size();
  bool id_refused = false;
  const std::size_t count =
      for_each_padded_field(row, n, delimiter_, [&](std::size_t i, std::string_view text) {
        const PlainColumn& c = plan[i];
        const char* const p = text.data();
        const std::size_t size = text.size();
        bool placed = false;
        char* const dest = bases[c.base] + c.offset;
        // (Tests in the order of how many columns of a claim take each kind,
        // rather than a jump: fewer steps for most fields.)
        using Kind = PlainColumn::Kind;
        if (c.kind == Kind::digits) {
          // (Blanks around the number are left to put, which trims them.)
          placed = size == 0 || place_plain_decimal(p, size, c.a, c.b, dest);
        } else if (c.kind == Kind::text) {
          placed = place_plain_text(p, size, c.a, printable, dest);
        } else if (c.kind == Kind::date) {
          placed = size == 0 || place_date(p, size, dest);
        } else if (c.kind == Kind::codes) {
          placed = place_plain_codes(p, size, c.a, c.b, printable, dest);
        } else if (c.kind == Kind::id) {
          if (printable) {  // and so ASCII, which is valid UTF-8
            has_id = true;
            id.assign(text);
          } else {
            problem = take_id(text, has_id, id);
            id_refused = !problem.empty();
          }
          return;
        } else if (c.kind == Kind::skip) {
          return;
        }
        // Values are placed also after one is refused: the records of a
        // row with a problem are not used.
        if (!placed && first.open(c.placer->input()))
          first.offer(c.placer->input(), c.placer->put(text, dest));
      });
  // A row of another number of fields is read by to_records's other way,
  // which names that number.
  if (count != columns) return false;
  if (!id_refused) problem = first.message();
  return true;
}

}  // namespace kvpay::cli
