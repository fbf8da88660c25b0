// The tool's view of the record layouts, built from the description that the
// library exports: which fields a claim row supplies, which fields a priced
// row reports, and under which column names. The tool holds no offset,
// width or scale of its own.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "kvpay/kvpay.h"

namespace kvpay::cli {

struct LayoutView {
  // Fields the host supplies (ClaimRecord, ProviderRecord, WageIndexRecord),
  // in description order; their columns are the names of a claim row.
  std::vector<const kvpay_field*> inputs;
  // Fields a call reports besides ReturnCode (ResultRecord and
  // PaymentRecord), in description order.
  std::vector<const kvpay_field*> outputs;
  // ReturnCode: read and written by the call.
  const kvpay_field* return_code = nullptr;

  // Index into inputs of the field with this column name, or -1.
  int input_index(std::string_view column) const;
};

// The layout, built once from kvpay_field_at().
const LayoutView& layout();

// Column of the optional claim identifier, passed through unchanged.
inline constexpr std::string_view kIdColumn = "id";

// Field helpers read from the description.
inline bool is_code_list(const kvpay_field& f) { return f.entries > 1; }
inline int entry_width(const kvpay_field& f) { return f.width / f.entries; }
inline bool is_digits(const kvpay_field& f) {
  return f.kind == KVPAY_DIGITS || f.kind == KVPAY_SIGNED_DIGITS;
}
inline bool is_date(const kvpay_field& f) { return f.kind == KVPAY_DATE; }

// The named columns of a kind of row besides kIdColumn, in order; a row's
// values are held in this order (InputRow::values).
class ColumnSet {
 public:
  explicit ColumnSet(std::vector<std::string_view> names) : names_(std::move(names)) {}
  std::size_t size() const { return names_.size(); }
  std::string_view name(std::size_t i) const { return names_[i]; }
  // Index of the column with this name, or -1.
  int index(std::string_view name) const;
  // The same, the column at `hint` tried first: rows that name their
  // columns in one order find each at once.
  int index(std::string_view name, int hint) const;

 private:
  std::vector<std::string_view> names_;
};

// The columns of a claim row: those of the input fields, in the order of
// layout().inputs.
const ColumnSet& claim_columns();

}  // namespace kvpay::cli
