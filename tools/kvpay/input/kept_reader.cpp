/*
 * Pulls the kept columns out of one row as text, whatever the file's format. KeptReader::read
 * resets every value to absent, then cuts a records line at the layout's offsets, or parses a CSV
 * or JSON line into row_ and copies from there through keep. An early return therefore leaves all
 * values absent.
 */
#include "input/kept_reader.h"

#include "common/layout_view.h"
#include "input/records_input.h"

namespace kvpay::cli {
namespace {

// Where the record of a field begins in a records line.
std::size_t record_start(const kvpay_field& f) {
  switch (f.record_id) {
    case KVPAY_PROVIDER_RECORD:
      return KVPAY_CLAIM_RECORD_SIZE;
    case KVPAY_WAGE_INDEX_RECORD:
      return KVPAY_CLAIM_RECORD_SIZE + KVPAY_PROVIDER_RECORD_SIZE;
    default:
      return 0;
  }
}

// Needs to already absent and empty: an absent value leaves it untouched, and a list is appended
// to its text.
void keep(const InputValue& from, KeptValue& to) {
  switch (from.kind) {
    case InputValue::Kind::absent:
      break;
    case InputValue::Kind::text:
    case InputValue::Kind::number:
      to.kind =
          from.kind == InputValue::Kind::text ? KeptValue::Kind::text : KeptValue::Kind::number;
      to.text = from.text;
      break;
    case InputValue::Kind::list:
      to.kind = KeptValue::Kind::text;
      // Items "A1" and "B2" give "A1;B2"; an empty list gives empty text, not absent.
      for (std::size_t i = 0; i < from.items.size(); ++i)
        to.text += (i > 0 ? ";" : "") + from.items[i];
      break;
  }
}

}  // namespace

void KeptReader::read(const InputFile& file, std::string_view text, const RawRow& raw,
                      std::vector<KeptValue>& values) {
  values.resize(inputs_.size());
  for (KeptValue& v : values) {
    v.kind = KeptValue::Kind::absent;
    v.text.clear();
  }
  if (raw.problem != RawRow::Problem::none) return;
  const std::vector<const kvpay_field*>& fields = layout().inputs;
  if (file.format == Format::records) {
    // The substr calls below rely on this exact length.
    if (text.size() != kClaimLineSize) return;
    if (file.coding.encoding != Encoding::ascii) {
      // The conversion works in place, so it needs a copy that can be written.
      ascii_.assign(text);
      records_to_ascii(file.coding.encoding, kClaimLineRecords, ascii_.data());
      text = ascii_;
    }
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
      const kvpay_field& f = *fields[inputs_[i]];
      values[i].kind = KeptValue::Kind::text;
      values[i].text.assign(text.substr(record_start(f) + static_cast<std::size_t>(f.offset),
                                        static_cast<std::size_t>(f.width)));
    }
    return;
  }
  // The values a row holds are read even when the row is refused.
  if (file.format == Format::csv)
    (void)file.columns.to_row(text, fields_, row_);
  else
    (void)json_.to_row(text, row_);
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    // Columns beyond the values row_ holds stay absent.
    if (inputs_[i] < row_.values.size()) keep(row_.values[inputs_[i]], values[i]);
  }
}

}  // namespace kvpay::cli
