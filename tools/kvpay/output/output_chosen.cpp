// Rows of the columns a run chose (price --columns, --keep, --delimiter), in
// CSV or JSON Lines. Each column holds what it holds in the writers of every
// column (output_csv.cpp, output_jsonl.cpp), which serve runs that choose
// nothing; the choice decides only which columns come, in which order, and
// the byte between CSV fields.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/csv.h"
#include "common/json.h"
#include "common/layout_view.h"
#include "common/return_codes.h"
#include "output/output.h"
#include "output/output_fields.h"

namespace kvpay::cli {
namespace {

// What one column of a row holds.
struct Cell {
  enum class Kind : std::uint8_t {
    none,    // nothing: an empty CSV field, no JSON key
    null,    // an empty CSV field, JSON null
    text,    // a CSV field, a JSON string
    number,  // a CSV field, a JSON number
  };
  Kind kind = Kind::none;
  std::string_view text;
};

// The cells of one row, column by column.
class RowCells {
 public:
  explicit RowCells(const OutputRow& row) : row_(row) {
    if (row.call == nullptr) return;
    code_ = row.call->return_code();
    const CodeFacts* facts = code_facts(code_);
    outcome_ = facts != nullptr ? facts->outcome : outcome_of(code_);
    calculated_ = facts != nullptr ? facts->calculated : row.call->calculated();
    call_.emplace(*row.call);
  }

  Cell cell(const OutputColumn& column) {
    using Kind = Cell::Kind;
    switch (column.kind) {
      case OutputColumn::Kind::id:
        return row_.id != nullptr ? Cell{Kind::text, *row_.id} : Cell{Kind::null, {}};
      case OutputColumn::Kind::return_code:
        return call_ ? Cell{Kind::text, code_} : Cell{};
      case OutputColumn::Kind::outcome:
        return call_ ? Cell{Kind::text, outcome_} : Cell{};
      case OutputColumn::Kind::error:
        return call_ ? Cell{} : Cell{Kind::text, row_.error};
      case OutputColumn::Kind::field:
        return field(output_fields()[column.index]);
      case OutputColumn::Kind::kept: {
        if (row_.kept == nullptr || column.index >= row_.kept->size()) return {Kind::null, {}};
        const KeptValue& v = (*row_.kept)[column.index];
        switch (v.kind) {
          case KeptValue::Kind::absent:
            return {Kind::null, {}};
          case KeptValue::Kind::text:
            return {Kind::text, v.text};
          case KeptValue::Kind::number:
            return {Kind::number, v.text};
        }
      }
    }
    return {};
  }

 private:
  // A figure as the writers of every column show it: a decimal at its
  // field's scale, or the field's bytes when it holds no number.
  Cell field(const OutputField& f) {
    if (!call_ || (!calculated_ && !f.written_in(*call_))) return {};
    const char* end =
        f.text || f.field->width > 60 ? nullptr : f.decimal.write(decimal_, call_->bytes + f.at);
    if (end == nullptr) return {Cell::Kind::text, f.bytes_in(*call_)};
    return {Cell::Kind::number,
            std::string_view(decimal_, static_cast<std::size_t>(end - decimal_))};
  }

  const OutputRow& row_;
  std::string_view code_, outcome_;
  bool calculated_ = false;
  std::optional<PaddedCall> call_;
  char decimal_[64 + DecimalWriter::kSlack];
};

class ChosenCsvWriter final : public RowWriter {
 public:
  explicit ChosenCsvWriter(const RowChoice& choice) : choice_(choice) {}

  void begin(std::string& out) const override {
    for (std::size_t i = 0; i < choice_.columns.size(); ++i) {
      if (i > 0) out += choice_.delimiter;
      append_csv_field(out, column_name(choice_.columns[i], choice_.kept_names), choice_.delimiter);
    }
    out += '\n';
  }

  void row(std::string& out, const OutputRow& row) const override {
    RowCells cells(row);
    const std::size_t start = out.size();
    write_fields(out, cells, false);
    // A row of only blanks and tabs (empty fields, a blank value) would be a
    // line that readers skip: with its first field in quotes it is a row.
    if (out.find_first_not_of(" \t", start) == std::string::npos) {
      out.resize(start);
      write_fields(out, cells, true);
    }
    out += '\n';
  }

 private:
  void write_fields(std::string& out, RowCells& cells, bool quote_first) const {
    for (std::size_t i = 0; i < choice_.columns.size(); ++i) {
      if (i > 0) out += choice_.delimiter;
      const Cell cell = cells.cell(choice_.columns[i]);
      const bool value = cell.kind == Cell::Kind::text || cell.kind == Cell::Kind::number;
      if (i == 0 && quote_first)
        out += '"' + std::string(value ? cell.text : std::string_view()) + '"';
      else if (value && ((cell.kind == Cell::Kind::number && numbers_plain_) || plain(cell.text)))
        out += cell.text;
      else if (value)
        append_csv_field(out, cell.text, choice_.delimiter);
    }
  }

  // True when text needs no quotes (most fields: figures, codes).
  bool plain(std::string_view text) const {
    for (char c : text)
      if (c == choice_.delimiter || c == '"' || c == '\r' || c == '\n') return false;
    return true;
  }

  RowChoice choice_;
  // Whether a number (digits, a point, a minus sign) never needs quotes.
  bool numbers_plain_ =
      std::string_view("0123456789.-+eE").find(choice_.delimiter) == std::string_view::npos;
};

class ChosenJsonlWriter final : public RowWriter {
 public:
  explicit ChosenJsonlWriter(const RowChoice& choice) : columns_(choice.columns) {
    for (const OutputColumn& column : columns_) {
      std::string key;
      append_json_string(key, column_name(column, choice.kept_names));
      keys_.push_back(key + ":");
    }
  }

  void begin(std::string&) const override {}

  void row(std::string& out, const OutputRow& row) const override {
    RowCells cells(row);
    char before = '{';
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const Cell cell = cells.cell(columns_[i]);
      if (cell.kind == Cell::Kind::none) continue;
      out += before;
      before = ',';
      out += keys_[i];
      if (cell.kind == Cell::Kind::null)
        out += "null";
      else if (cell.kind == Cell::Kind::number)
        out += cell.text;
      else
        append_json_string(out, cell.text);
    }
    if (before == '{') out += before;
    out += "}\n";
  }

 private:
  std::vector<OutputColumn> columns_;
  std::vector<std::string> keys_;  // "column": of each column
};

}  // namespace

std::unique_ptr<RowWriter> make_chosen_writer(Format format, const RowChoice& choice) {
  switch (format) {
    case Format::csv:
      return std::make_unique<ChosenCsvWriter>(choice);
    case Format::jsonl:
      return std::make_unique<ChosenJsonlWriter>(choice);
    case Format::records:
      break;
  }
  return make_writer(format);
}

}  // namespace kvpay::cli
