/*
 * Sorts the library's field descriptions into those a claim row supplies and those a priced row
 * reports, and finds columns by name. claim_columns() takes its names from layout().inputs in
 * order, so an index into one is valid in the other.
 */
#include "common/layout_view.h"

#include <string_view>

namespace kvpay::cli {
namespace {

bool is_supplied(const kvpay_field& f) {
  return f.direction == KVPAY_INPUT &&
         (f.record_id == KVPAY_CLAIM_RECORD || f.record_id == KVPAY_PROVIDER_RECORD ||
          f.record_id == KVPAY_WAGE_INDEX_RECORD);
}

bool is_reported(const kvpay_field& f) {
  return f.direction != KVPAY_INPUT &&
         (f.record_id == KVPAY_RESULT_RECORD || f.record_id == KVPAY_PAYMENT_RECORD);
}

LayoutView build() {
  LayoutView view;
  view.return_code = kvpay_field_find("result", "return_code");
  for (std::size_t i = 0; i < kvpay_field_count(); ++i) {
    const kvpay_field* f = kvpay_field_at(i);
    // Compared by address, which relies on kvpay_field_find() and kvpay_field_at() giving the same
    // descriptor for a field.
    if (f == view.return_code) continue;  // read and written: neither list
    if (is_supplied(*f))
      view.inputs.push_back(f);
    else if (is_reported(*f))
      view.outputs.push_back(f);
  }
  return view;
}

}  // namespace

int LayoutView::input_index(std::string_view column) const { return claim_columns().index(column); }

int ColumnSet::index(std::string_view name) const {
  // A linear search; if a name occurs twice, the first one wins.
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (name == names_[i]) return static_cast<int>(i);
  return -1;
}

int ColumnSet::index(std::string_view name, int hint) const {
  // A hint that is negative, too large or wrong costs only this test, as the full search then
  // decides.
  if (hint >= 0 && static_cast<std::size_t>(hint) < names_.size() &&
      name == names_[static_cast<std::size_t>(hint)])
    return hint;
  return index(name);
}

const ColumnSet& claim_columns() {
  static const ColumnSet columns = [] {
    std::vector<std::string_view> names;
    for (const kvpay_field* f : layout().inputs) names.emplace_back(f->column);
    return ColumnSet(std::move(names));
  }();
  return columns;
}

const LayoutView& layout() {
  // A local static is initialised once even when several threads arrive together.
  static const LayoutView view = build();
  return view;
}

}  // namespace kvpay::cli
