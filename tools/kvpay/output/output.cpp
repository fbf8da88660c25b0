/*
 * Chooses the writer that emits every column and builds the field list that CSV and chosen-column
 * rows read their figures through. The list is built once, on first use, from the layout.
 */
#include "output/output.h"

#include "common/layout_view.h"
#include "kvpay/kvpay.h"
#include "output/output_fields.h"

namespace kvpay::cli {

std::unique_ptr<RowWriter> make_csv_writer();
std::unique_ptr<RowWriter> make_jsonl_writer();
std::unique_ptr<RowWriter> make_records_writer();

std::unique_ptr<RowWriter> make_writer(Format format) {
  switch (format) {
    case Format::csv:
      return make_csv_writer();
    case Format::jsonl:
      return make_jsonl_writer();
    case Format::records:
      return make_records_writer();
  }
  return make_csv_writer();
}

// Keeps the order of layout().outputs, which the CSV header walks directly; a different order here
// would put values under the wrong names.
const std::vector<OutputField>& output_fields() {
  static const std::vector<OutputField> fields = [] {
    std::vector<OutputField> out;
    for (const kvpay_field* f : layout().outputs) {
      // Makes positions relative to both records laid end to end, ResultRecord first.
      const std::size_t base = f->record_id == KVPAY_RESULT_RECORD ? 0 : KVPAY_RESULT_RECORD_SIZE;
      out.push_back(
          {f, base + static_cast<std::size_t>(f->offset), !is_digits(*f), DecimalWriter(*f)});
    }
    return out;
  }();
  return fields;
}

}  // namespace kvpay::cli
