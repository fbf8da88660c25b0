// CSV output: a header row, then one row per claim row, ended by LF.
#include <algorithm>
#include <array>
#include <cstring>

#include "common/csv.h"
#include "common/decimal_text.h"
#include "common/layout_view.h"
#include "common/return_codes.h"
#include "output/output.h"
#include "output/output_fields.h"

namespace kvpay::cli {
namespace {

// ",CODE,OUTCOME," as a row writes it, for the code and outcome given.
std::string code_columns(std::string_view code, std::string_view outcome) {
  std::string out = ",";
  append_csv_field(out, code);
  out += ',';
  append_csv_field(out, outcome);
  out += ',';
  return out;
}

class CsvWriter final : public RowWriter {
 public:
  void begin(std::string& out) const override {
    out += kIdColumn;
    out += ",return_code,outcome,error";
    for (const kvpay_field* f : layout().outputs) {
      out += ',';
      out += f->column;
    }
    out += '\n';
  }

  void row(std::string& out, const OutputRow& row) const override {
    const std::vector<OutputField>& outputs = outputs_;
    if (row.call == nullptr) {
      if (row.id != nullptr) append_csv_field(out, *row.id);
      out += ",,,";
      append_csv_field(out, row.error);
      out.append(outputs.size(), ',');
      out += '\n';
      return;
    }
    const PaddedCall call(*row.call);
    const std::string_view code = code_bytes_.in(call);
    const RowCode columns(code_columns_, code, *row.call, code_columns);
    const bool calculated = columns.calculated();
    // Written in place into room for the longest such row, then cut to size.
    const std::string_view id = row.id != nullptr ? std::string_view(*row.id) : std::string_view();
    const std::size_t start = out.size();
    out.resize(start + csv_field_room(id.size()) + columns.size() + fields_room_);
    char* p = write_short_csv_field(out.data() + start, id);
    p = columns.write(p);
    if (calculated && figure_bytes_.all_digits(call)) {
      // Runs of figures written without checks, each but the last followed
      // by a field that is not one.
      const OutputField* f = outputs.data();
      for (const std::size_t end : figure_bytes_.run_ends()) {
        for (const OutputField* const run_end = outputs.data() + end; f != run_end; ++f) {
          *p++ = ',';
          p = f->decimal.write_digits(p, call.bytes + f->at);
        }
        if (end == outputs.size()) break;
        *p++ = ',';
        p = write_field(p, *f++, call);
      }
    } else {
      for (const OutputField& f : outputs) {
        *p++ = ',';
        if (calculated || f.written_in(call)) p = write_field(p, f, call);
      }
    }
    *p++ = '\n';
    out.resize(static_cast<std::size_t>(p - out.data()));
  }

 private:
  // Field f of call as a CSV field at p: a figure as a decimal, else (a
  // text field, or digits holding other bytes) its bytes.
  static char* write_field(char* p, const OutputField& f, const PaddedCall& call) {
    char* end = f.text ? nullptr : f.decimal.write(p, call.bytes + f.at);
    if (end != nullptr) return end;
    return write_short_csv_field(p, f.bytes_in(call));
  }

  // Room for the output fields of a row, their commas and the line feed; a
  // field takes at most csv_field_room of its width (a decimal at most its
  // width + 3), and a decimal writes DecimalWriter::kSlack bytes beyond (a
  // short text field, 16).
  static std::size_t room_for_fields() {
    std::size_t room = 1 + std::max<std::size_t>(DecimalWriter::kSlack, CodeText::Text::kBytes);
    for (const kvpay_field* f : layout().outputs)
      room += 1 + csv_field_room(static_cast<std::size_t>(f->width) + 1);
    return room;
  }
  const std::vector<OutputField>& outputs_ = output_fields();
  const FigureBytes figure_bytes_{outputs_};
  const CodeBytes code_bytes_;
  const std::size_t fields_room_ = room_for_fields();
  // code_columns() of each two-digit code.
  const CodeTexts code_columns_ = code_texts(code_columns);
};

}  // namespace

std::unique_ptr<RowWriter> make_plain_csv_writer() { return std::make_unique<CsvWriter>(); }

}  // namespace kvpay::cli
