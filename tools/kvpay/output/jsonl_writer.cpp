// JSON Lines output: one object per claim row, of the chosen columns (by
// default every column). Figures are JSON numbers written with their
// field's scale ("stay_payment":2017.36); id is a string, or null when the
// row gave none. A column with nothing for a row (a figure the call did not
// write, the error of a priced row) is left out of it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/decimal_text.h"
#include "common/json.h"
#include "common/layout_view.h"
#include "output/code_runs.h"
#include "output/column_pieces.h"
#include "output/output.h"
#include "output/output_fields.h"
#include "output/row_writers.h"

namespace kvpay::cli {
namespace {

using Fixed = FixedText<32>;

class JsonlWriter final : public RowWriter {
 public:
  explicit JsonlWriter(const RowChoice& choice)
      : columns_(choice.columns),
        fields_(chosen_fields(choice.columns)),
        figure_bytes_(fields_),
        code_runs_(column_pieces(choice.columns),
                   [this](const ColumnPiece& run, std::string_view code, std::string_view outcome) {
                     return code_run_text(run, code, outcome);
                   }) {
    for (const OutputColumn& column : columns_) {
      std::string key = ",";
      append_json_string(key, column_name(column, choice.kept_names));
      keys_.emplace_back(key + ":");
    }
    for (std::size_t i = 0; i < columns_.size(); ++i)
      if (columns_[i].kind == OutputColumn::Kind::field)
        figures_.push_back(
            {keys_[i], fields_[figures_.size()].at, fields_[figures_.size()].decimal});
    pieces_ = column_pieces(columns_, figure_bytes_.run_ends());
    keys_fit_ =
        std::all_of(keys_.begin(), keys_.end(), [](const Fixed& key) { return key.fits(); });
    // Room for the fields of a row: each key, each value as a decimal (at
    // most its width + 3) or a text field as a JSON string of its bytes; the
    // closing brace and line feed; and the bytes written beyond the last
    // block (a short text field writes 16). (A digit field that holds other
    // bytes takes more room, made when it is met.)
    fields_room_ =
        std::max({Fixed::kBytes, std::size_t{DecimalWriter::kSlack}, CodeText::Text::kBytes}) + 3;
    for (std::size_t i = 0; i < figures_.size(); ++i) {
      const std::size_t width = static_cast<std::size_t>(fields_[i].field->width);
      fields_room_ +=
          figures_[i].key.size() + (fields_[i].text ? json_string_room(width) : width + 3);
    }
  }

  void begin(std::string&) const override {}

  void row(std::string& out, const OutputRow& row) const override {
    if (row.call == nullptr)
      write_error_row(out, row);
    else
      write_call_row(out, row);
  }

 private:
  // Ends the row begun at start whose members end at p. Each member came
  // after a comma; the first one's opens the object.
  static void close_row(std::string& out, std::size_t start, char* p) {
    char* const first = out.data() + start;
    if (p == first)
      *p++ = '{';
    else
      *first = '{';
    *p++ = '}';
    *p++ = '\n';
    out.resize(static_cast<std::size_t>(p - out.data()));
  }

  // The members of a run of code columns.
  std::string code_run_text(const ColumnPiece& run, std::string_view code,
                            std::string_view outcome) const {
    std::string out;
    for (std::size_t i = run.first; i < run.first + run.count; ++i) {
      const OutputColumn::Kind kind = columns_[i].kind;
      if (kind == OutputColumn::Kind::error) continue;
      out += ",";
      append_json_string(out, column_name(columns_[i], {}));
      out += ':';
      append_json_string(out, kind == OutputColumn::Kind::return_code ? code : outcome);
    }
    return out;
  }

  std::size_t id_room(const OutputRow& row) const {
    return Fixed::kBytes + null_.size() + Fixed::kBytes +
           (row.id != nullptr ? json_string_room(row.id->size()) : 0);
  }

  std::size_t kept_room(const OutputRow& row) const {
    std::size_t room = 0;
    if (row.kept != nullptr && kept_columns_ > 0)
      for (const KeptValue& v : *row.kept) room += json_string_room(v.text.size());
    return room + kept_columns_ * (Fixed::kBytes + 2 * Fixed::kBytes);
  }

  [[gnu::always_inline]] void write_call_row(std::string& out, const OutputRow& row) const {
    const PaddedCall call(*row.call);
    const CodeRuns::OfRow codes(code_runs_, code_bytes_.in(call), *row.call);
    const bool calculated = codes.calculated();
    const bool digits =
        keys_fit_ && calculated && !fields_.empty() && figure_bytes_.all_digits(call);
    // Written in place into room for the longest such row, then cut to size.
    const std::size_t start = out.size();
    out.resize(start + id_room(row) + codes.size() + kept_room(row) + fields_room_);
    char* p = out.data() + start;
    for (const ColumnPiece& piece : pieces_) {
      switch (piece.kind) {
        case ColumnPiece::Kind::id:
          p = write_id(keys_[piece.first].write(p), row);
          break;
        case ColumnPiece::Kind::codes:
          p = codes.write(piece.index, p);
          break;
        case ColumnPiece::Kind::kept:
          p = write_kept(keys_[piece.first].write(p), row, piece.index);
          break;
        case ColumnPiece::Kind::fields:
          p = write_fields(out, p, piece, call, calculated, digits);
          break;
      }
    }
    close_row(out, start, p);
  }

  char* write_fields(std::string& out, char* p, const ColumnPiece& piece, const PaddedCall& call,
                     bool calculated, bool digits) const {
    // What the loops read is held in locals: a byte written through p could
    // be any member.
    const std::size_t piece_end = piece.end;
    if (digits) {
      // Runs of figures written without checks, each but the last followed
      // by a field that is not one.
      const Figure* const figures = figures_.data();
      const Figure* figure = figures + piece.begin;
      for (const std::size_t end : piece.run_ends) {
        for (const Figure* const run_end = figures + end; figure != run_end; ++figure)
          p = figure->decimal.write_digits(figure->key.write_block(p), call.bytes + figure->at);
        if (end == piece_end) break;
        const std::size_t i = static_cast<std::size_t>(figure++ - figures);
        p = write_field(out, figures_[i].key.write(p), fields_[i], call);
      }
      return p;
    }
    for (std::size_t i = piece.begin; i < piece_end; ++i)
      if (calculated || fields_[i].written_in(call))
        p = write_field(out, figures_[i].key.write(p), fields_[i], call);
    return p;
  }

  // The id's value at dest: its JSON string, or null.
  char* write_id(char* dest, const OutputRow& row) const {
    return row.id != nullptr ? write_short_json_string(dest, *row.id) : null_.write(dest);
  }

  // A kept value at p: a JSON number as written, a string, or null.
  char* write_kept(char* p, const OutputRow& row, std::size_t index) const {
    if (row.kept == nullptr || index >= row.kept->size()) return null_.write(p);
    const KeptValue& v = (*row.kept)[index];
    switch (v.kind) {
      case KeptValue::Kind::absent:
        break;
      case KeptValue::Kind::text:
        return write_json_string(p, v.text);
      case KeptValue::Kind::number:
        std::memcpy(p, v.text.data(), v.text.size());
        return p + v.text.size();
    }
    return null_.write(p);
  }

  // Field f of call as a JSON value at p, in out: a figure as a number,
  // else (a text field, or digits holding other bytes) the JSON string of
  // its bytes. Returns the end of what was written, in out as it is then.
  static char* write_field(std::string& out, char* p, const OutputField& f,
                           const PaddedCall& call) {
    if (f.text) return write_short_json_string(p, f.bytes_in(call));
    char* end =
        f.field->width > kMostDecimalWidth ? nullptr : f.decimal.write(p, call.bytes + f.at);
    if (end != nullptr) return end;
    // Shown as the JSON string of its bytes: more room than its decimal's.
    const std::size_t at = static_cast<std::size_t>(p - out.data());
    out.resize(out.size() + json_string_room(f.bytes_in(call).size()));
    return write_json_string(out.data() + at, f.bytes_in(call));
  }

  // A row that could not be read: its id, its error and its kept values.
  [[gnu::noinline]] void write_error_row(std::string& out, const OutputRow& row) const {
    const std::size_t start = out.size();
    out.resize(start + id_room(row) + kept_room(row) + Fixed::kBytes * (columns_.size() + 1) +
               json_string_room(row.error.size()) + 3);
    char* p = out.data() + start;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const OutputColumn& column = columns_[i];
      if (column.kind == OutputColumn::Kind::id) p = write_id(keys_[i].write(p), row);
      if (column.kind == OutputColumn::Kind::error)
        p = write_json_string(keys_[i].write(p), row.error);
      if (column.kind == OutputColumn::Kind::kept)
        p = write_kept(keys_[i].write(p), row, column.index);
    }
    close_row(out, start, p);
  }

  // A digit field wider than this is written as the JSON string of its
  // bytes, as it always was.
  static constexpr int kMostDecimalWidth = 60;
  std::vector<OutputColumn> columns_;
  std::vector<OutputField> fields_;  // the chosen output fields, in order
  FigureBytes figure_bytes_;
  CodeBytes code_bytes_;
  CodeRuns code_runs_;
  const Fixed null_{"null"};
  std::vector<Fixed> keys_;  // ,"column": of each column
  bool keys_fit_ = false;    // each of keys_ fits()
  // What writing output field i as a checked figure reads, side by side:
  // its key, where its bytes are and its writer.
  struct Figure {
    Fixed key;
    std::size_t at;
    DecimalWriter decimal;
  };
  std::vector<Figure> figures_;
  std::vector<ColumnPiece> pieces_;
  std::size_t kept_columns_ = static_cast<std::size_t>(
      std::count_if(columns_.begin(), columns_.end(),
                    [](const OutputColumn& c) { return c.kind == OutputColumn::Kind::kept; }));
  std::size_t fields_room_ = 0;
};

}  // namespace

std::unique_ptr<RowWriter> make_jsonl_writer(const RowChoice& choice) {
  return std::make_unique<JsonlWriter>(choice);
}

}  // namespace kvpay::cli
