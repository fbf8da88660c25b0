// The claim columns and reported figures as the tool's layout view gives
// them, for the SQL side's matching of row attributes and result columns.
#include "common/decimal_text.h"
#include "common/layout_view.h"
#include "glue.h"
#include "output/output_fields.h"

using kvpay::cli::layout;

extern "C" {

// layout() and output_fields() build their tables on first use; the module
// asks for them once when it is loaded (kvpay_pg_figures_room), so that a
// failure there is the only place an exception could come from.

size_t kvpay_pg_input_count(void) { return layout().inputs.size(); }

const char *kvpay_pg_input_column(size_t i) { return layout().inputs[i]->column; }

int kvpay_pg_input_is_date(size_t i) { return kvpay::cli::is_date(*layout().inputs[i]) ? 1 : 0; }

// (A string literal's view: its data ends in a NUL.)
const char *kvpay_pg_id_column(void) { return kvpay::cli::kIdColumn.data(); }

size_t kvpay_pg_output_count(void) { return layout().outputs.size(); }

const char *kvpay_pg_output_column(size_t i) { return layout().outputs[i]->column; }

int kvpay_pg_output_is_text(size_t i) { return layout().outputs[i]->kind == KVPAY_TEXT ? 1 : 0; }

int kvpay_pg_output_digits(size_t i) { return layout().outputs[i]->width; }

int kvpay_pg_output_decimals(size_t i) { return layout().outputs[i]->decimals; }

size_t kvpay_pg_figures_room(void) {
  try {
    size_t room = kvpay::cli::DecimalWriter::kSlack;
    for (const kvpay::cli::OutputField &f : kvpay::cli::output_fields())
      room += static_cast<size_t>(f.field->width) + 3;
    return room;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
