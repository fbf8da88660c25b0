// CSV output: a header row, then one row per claim row, ended by LF, of the
// chosen columns (by default every column) between the chosen delimiter (by
// default a comma).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/csv.h"
#include "common/decimal_text.h"
#include "common/layout_view.h"
#include "output/code_runs.h"
#include "output/column_pieces.h"
#include "output/output.h"
#include "output/output_fields.h"
#include "output/row_writers.h"

namespace kvpay::cli {
namespace {

class CsvWriter final : public RowWriter {
 public:
  explicit CsvWriter(const RowChoice& choice)
      : choice_(choice),
        delimiter_(choice.delimiter),
        fields_(chosen_fields(choice.columns)),
        figure_bytes_(fields_),
        code_runs_(column_pieces(choice.columns),
                   [this](const ColumnPiece& run, std::string_view code, std::string_view outcome) {
                     return code_run_text(run, code, outcome);
                   }) {
    pieces_ = column_pieces(choice.columns, figure_bytes_.run_ends());
    drops_first_ = !pieces_.empty() && pieces_[0].kind == ColumnPiece::Kind::fields;
    id_codes_fields_ = pieces_.size() == 3 && pieces_[0].kind == ColumnPiece::Kind::id &&
                       pieces_[1].kind == ColumnPiece::Kind::codes &&
                       pieces_[2].kind == ColumnPiece::Kind::fields;
    fields_room_ =
        2 +
        std::max({std::size_t{DecimalWriter::kSlack}, CodeText::Text::kBytes, std::size_t{16}}) +
        pieces_.size();
    for (const OutputField& f : fields_)
      fields_room_ += 1 + csv_field_room(static_cast<std::size_t>(f.field->width) + 1);
  }

  void begin(std::string& out) const override {
    for (std::size_t i = 0; i < choice_.columns.size(); ++i) {
      if (i > 0) out += delimiter_;
      append_csv_field(out, column_name(choice_.columns[i], choice_.kept_names), delimiter_);
    }
    out += '\n';
  }

  void row(std::string& out, const OutputRow& row) const override {
    const std::size_t start = out.size();
    if (row.call == nullptr) {
      write_error_row(out, row);
      out += '\n';
    } else {
      write_call_row(out, row);
    }
    if (may_be_blank_) quote_blank_row(out, start);
  }

 private:
  // The text of a run of code columns, with the delimiter before each
  // column but the first of the row.
  std::string code_run_text(const ColumnPiece& run, std::string_view code,
                            std::string_view outcome) const {
    std::string out;
    for (std::size_t i = run.first; i < run.first + run.count; ++i) {
      if (i > 0) out += delimiter_;
      const OutputColumn::Kind kind = choice_.columns[i].kind;
      if (kind == OutputColumn::Kind::return_code) append_csv_field(out, code, delimiter_);
      if (kind == OutputColumn::Kind::outcome) append_csv_field(out, outcome, delimiter_);
    }
    return out;
  }

  [[gnu::always_inline]] void write_call_row(std::string& out, const OutputRow& row) const {
    const PaddedCall call(*row.call);
    const CodeRuns::OfRow codes(code_runs_, code_bytes_.in(call), *row.call);
    const bool calculated = codes.calculated();
    const bool digits = calculated && unchecked_figures_ && figure_bytes_.all_digits(call);
    // Written in place into room for the longest such row, then cut to size.
    const std::string_view id = row.id != nullptr ? std::string_view(*row.id) : std::string_view();
    const std::size_t start = out.size();
    out.resize(start + csv_field_room(id.size()) + codes.size() + kept_room(row) + fields_room_);
    char* p = out.data() + start;
    if (id_codes_fields_) {
      // The usual row, its pieces in their order without asking each kind.
      p = write_short_csv_field(p, id, delimiter_);
      p = codes.write(0, p);
      p = write_fields(p, pieces_[2], call, calculated, digits);
      *p++ = '\n';
      out.resize(static_cast<std::size_t>(p - out.data()));
      return;
    }
    for (const ColumnPiece& piece : pieces_) {
      switch (piece.kind) {
        case ColumnPiece::Kind::id:
          if (piece.first > 0) *p++ = delimiter_;
          p = write_short_csv_field(p, id, delimiter_);
          break;
        case ColumnPiece::Kind::codes:
          p = codes.write(piece.index, p);
          break;
        case ColumnPiece::Kind::kept:
          if (piece.first > 0) *p++ = delimiter_;
          p = write_kept(p, row, piece.index);
          break;
        case ColumnPiece::Kind::fields:
          p = write_fields(p, piece, call, calculated, digits);
          break;
      }
    }
    *p++ = '\n';
    out.resize(static_cast<std::size_t>(p - out.data()));
    if (drops_first_) out.erase(start, 1);
  }

  // The fields of piece, each after a delimiter. (What the loops read is
  // held in locals: a byte written through p could be any member.)
  char* write_fields(char* p, const ColumnPiece& piece, const PaddedCall& call, bool calculated,
                     bool digits) const {
    const char delimiter = delimiter_;
    const OutputField* const fields = fields_.data();
    const std::size_t piece_end = piece.end;
    const OutputField* f = fields + piece.begin;
    if (digits) {
      // Runs of figures written without checks, each but the last followed
      // by a field that is not one.
      for (const std::size_t end : piece.run_ends) {
        for (const OutputField* const run_end = fields + end; f != run_end; ++f) {
          *p++ = delimiter;
          p = f->decimal.write_digits(p, call.bytes + f->at);
        }
        if (end == piece_end) break;
        *p++ = delimiter;
        p = write_field(p, *f++, call);
      }
      return p;
    }
    for (const OutputField* const end = fields + piece_end; f != end; ++f) {
      *p++ = delimiter;
      if (calculated || f->written_in(call)) p = write_field(p, *f, call);
    }
    return p;
  }

  // Field f of call as a CSV field at p: a figure as a decimal, else (a
  // text field, or digits holding other bytes) its bytes.
  char* write_field(char* p, const OutputField& f, const PaddedCall& call) const {
    char* end = f.text ? nullptr : f.decimal.write(p, call.bytes + f.at);
    if (end == nullptr) return write_short_csv_field(p, f.bytes_in(call), delimiter_);
    return numbers_plain_ ? end : quote_number(p, end);
  }

  // The number written from p to end, in quotes when it holds the
  // delimiter.
  char* quote_number(char* p, char* end) const {
    if (std::find(p, end, delimiter_) == end) return end;
    const std::string number(p, end);
    return write_csv_field(p, number, delimiter_);
  }

  char* write_kept(char* p, const OutputRow& row, std::size_t index) const {
    if (row.kept == nullptr || index >= row.kept->size()) return p;
    const KeptValue& v = (*row.kept)[index];
    return v.kind == KeptValue::Kind::absent ? p : write_csv_field(p, v.text, delimiter_);
  }

  std::size_t kept_room(const OutputRow& row) const {
    std::size_t room = 0;
    if (row.kept != nullptr && has_kept_)
      for (const KeptValue& v : *row.kept) room += csv_field_room(v.text.size());
    return room;
  }

  // A row that could not be read: its id, its error and its kept values.
  [[gnu::noinline]] void write_error_row(std::string& out, const OutputRow& row) const {
    for (std::size_t i = 0; i < choice_.columns.size(); ++i) {
      if (i > 0) out += delimiter_;
      const OutputColumn& column = choice_.columns[i];
      if (column.kind == OutputColumn::Kind::id && row.id != nullptr)
        append_csv_field(out, *row.id, delimiter_);
      if (column.kind == OutputColumn::Kind::error) append_csv_field(out, row.error, delimiter_);
      if (column.kind == OutputColumn::Kind::kept) {
        const std::size_t start = out.size();
        out.resize(start + kept_room(row));
        out.resize(static_cast<std::size_t>(write_kept(out.data() + start, row, column.index) -
                                            out.data()));
      }
    }
  }

  // A row of only blanks and tabs (empty fields, a blank value) would be a
  // line that readers skip: with its first field in quotes it is a row. No
  // field of such a row holds the delimiter, so the first ends at the first
  // delimiter.
  void quote_blank_row(std::string& out, std::size_t start) const {
    const std::size_t end = out.size() - 1;  // at the line feed
    if (out.find_first_not_of(" \t", start) != end) return;
    const std::size_t first_end = std::min(out.find(delimiter_, start), end);
    out.insert(first_end, 1, '"');
    out.insert(start, 1, '"');
  }

  RowChoice choice_;
  char delimiter_;
  std::vector<OutputField> fields_;  // the chosen output fields, in order
  FigureBytes figure_bytes_;
  CodeBytes code_bytes_;
  CodeRuns code_runs_;
  std::vector<ColumnPiece> pieces_;
  // Whether the row starts with a field, written after a delimiter that the
  // row then drops.
  bool drops_first_ = false;
  // Whether the pieces are the id, a run of code columns and a run of
  // fields (as every column has them).
  bool id_codes_fields_ = false;
  // Whether a row can hold only blanks and tabs.
  bool may_be_blank_ =
      choice_.columns.size() < 2 || choice_.delimiter == ' ' || choice_.delimiter == '\t';
  // Whether a number (digits, a point, a minus sign) never needs quotes.
  bool numbers_plain_ =
      std::string_view("0123456789.-+eE").find(choice_.delimiter) == std::string_view::npos;
  // Whether figures that hold digits may be written without checks: they
  // need no quotes, and there are some.
  bool unchecked_figures_ = numbers_plain_ && !fields_.empty();
  bool has_kept_ = !choice_.kept_names.empty();
  // Room for the output fields of a row, their delimiters and the line
  // feed; a field takes at most csv_field_room of its width (a decimal at
  // most its width + 3), and a decimal writes DecimalWriter::kSlack bytes
  // beyond (a short text field, 16; a code run, CodeText's block).
  std::size_t fields_room_ = 0;
};

}  // namespace

std::unique_ptr<RowWriter> make_csv_writer(const RowChoice& choice) {
  return std::make_unique<CsvWriter>(choice);
}

}  // namespace kvpay::cli
