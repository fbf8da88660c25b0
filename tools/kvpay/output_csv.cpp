// CSV output: a header row, then one row per claim row, ended by LF.
#include "csv.h"
#include "decimal_text.h"
#include "layout_view.h"
#include "output.h"
#include "output_fields.h"

namespace kvpay::cli {
namespace {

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
    if (row.id != nullptr) append_csv_field(out, *row.id);
    const auto& outputs = layout().outputs;
    if (row.call == nullptr) {
      out += ",,,";
      append_csv_field(out, row.error);
      out.append(outputs.size(), ',');
      out += '\n';
      return;
    }
    const CallRecords& call = *row.call;
    const std::string_view code = call.return_code();
    const std::string_view outcome = outcome_of(code);
    const bool calculated = call.calculated();
    // Written in place into room for the longest such row, then cut to size.
    const std::size_t start = out.size();
    out.resize(start + fields_room_ + csv_field_room(code.size()) + csv_field_room(outcome.size()));
    char* p = out.data() + start;
    *p++ = ',';
    p = write_csv_field(p, code);
    *p++ = ',';
    p = write_csv_field(p, outcome);
    *p++ = ',';
    for (const kvpay_field* f : outputs) {
      *p++ = ',';
      if (!reported(call, *f, calculated)) continue;
      const char* bytes = field_bytes(call, *f);
      char* end = f->kind == KVPAY_TEXT ? nullptr : write_decimal(p, *f, bytes);
      p = end != nullptr ? end
                         : write_csv_field(p, std::string_view(bytes, static_cast<std::size_t>(f->width)));
    }
    *p++ = '\n';
    out.resize(static_cast<std::size_t>(p - out.data()));
  }

 private:
  // Room for the output fields of a row, their commas, the three commas
  // around code and outcome and the line feed; a field takes at most
  // csv_field_room of its width (a decimal takes at most its width + 3).
  static std::size_t room_for_fields() {
    std::size_t room = 4;
    for (const kvpay_field* f : layout().outputs)
      room += 1 + csv_field_room(static_cast<std::size_t>(f->width) + 1);
    return room;
  }
  const std::size_t fields_room_ = room_for_fields();
};

}  // namespace

std::unique_ptr<RowWriter> make_csv_writer() { return std::make_unique<CsvWriter>(); }

}  // namespace kvpay::cli
