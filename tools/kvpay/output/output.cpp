/*
 * Picks the row writer for a format and works out where each output field sits in a priced call's
 * bytes. The field table is built once from the layout, and a run's chosen fields are copied from
 * it in column order. From those fields a mask of digit bytes and a list of run ends are prepared,
 * so that one pass over a call tells a writer whether it may write whole runs of figures
 * unchecked.
 */
#include "output/output.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/digit_words.h"
#include "common/layout_view.h"
#include "kvpay/kvpay.h"
#include "output/output_fields.h"
#include "output/row_writers.h"

namespace kvpay::cli {

std::unique_ptr<RowWriter> make_writer(Format format) { return make_writer(format, RowChoice{}); }

std::unique_ptr<RowWriter> make_writer(Format format, const RowChoice& choice) {
  switch (format) {
    case Format::csv:
      return make_csv_writer(choice);
    case Format::jsonl:
      return make_jsonl_writer(choice);
    case Format::records:
      break;
  }
  // Records rows have a fixed layout, so the choice is dropped here.
  return make_records_writer({});
}

// Positions in the result count field columns alone, so they differ from column positions once an
// id or code column comes between.
std::vector<OutputField> chosen_fields(const std::vector<OutputColumn>& columns) {
  std::vector<OutputField> fields;
  for (const OutputColumn& column : columns)
    if (column.kind == OutputColumn::Kind::field) fields.push_back(output_fields()[column.index]);
  return fields;
}

std::size_t padded_at(const kvpay_field& f) {
  const std::size_t base = f.record_id == KVPAY_RESULT_RECORD ? 0 : KVPAY_RESULT_RECORD_SIZE;
  return base + static_cast<std::size_t>(f.offset);
}

CodeBytes::CodeBytes()
    : at_(padded_at(*layout().return_code)),
      width_(static_cast<std::size_t>(layout().return_code->width)) {}

// Built on the first call and kept until exit, so a writer may hold the reference.
// OutputColumn::index counts in this order.
const std::vector<OutputField>& output_fields() {
  static const std::vector<OutputField> fields = [] {
    std::vector<OutputField> out;
    for (const kvpay_field* f : layout().outputs) {
      const DecimalWriter decimal(*f);
      const bool text = !is_digits(*f);
      out.push_back({f, padded_at(*f), text, decimal, !text && decimal.plain(), f->width <= 16});
    }
    return out;
  }();
  return fields;
}

FigureBytes::FigureBytes(const std::vector<OutputField>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const OutputField& f = fields[i];
    if (f.checked_by_row)
      std::memset(digit_ + f.at, 0xFF, static_cast<std::size_t>(f.field->width));
    else
      run_ends_.push_back(i);
  }
  // The end closes the last run, even an empty one: of four fields with only field 2 unchecked,
  // the ends are 2 and 4.
  run_ends_.push_back(fields.size());
  for (std::size_t i = 0; i < kChecked; ++i) most_[i] = digit_[i] != 0 ? 9 : 0xFF;
}

bool FigureBytes::all_digits(const PaddedCall& call) const {
#if defined(__SSE2__)
  // A byte b is a digit when b - '0' is at most 9: subtracting 9 more with
  // saturation leaves 0 for a digit alone. Subtracting 0xFF leaves 0 for
  // any byte, one not checked.
  const __m128i zero = _mm_set1_epi8('0');
  __m128i failed = _mm_setzero_si128();
  for (std::size_t i = 0; i < kChecked; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(call.bytes + i));
    const __m128i most = _mm_load_si128(reinterpret_cast<const __m128i*>(most_ + i));
    failed = _mm_or_si128(failed, _mm_subs_epu8(_mm_sub_epi8(bytes, zero), most));
  }
  // '7' gives 7, which saturates to 0; a blank wraps to 0xF0 and leaves 0xE7, so its row fails.
  return _mm_movemask_epi8(_mm_cmpeq_epi8(failed, _mm_setzero_si128())) == 0xFFFF;
#else
  return all_digits_by_words(call);
#endif
}

bool FigureBytes::all_digits_by_words(const PaddedCall& call) const {
  // Bytes not checked are read as 0, which carries into no other byte.
  std::uint64_t failed = 0;
  for (std::size_t i = 0; i < kChecked; i += 8) {
    std::uint64_t bytes, digit;
    std::memcpy(&bytes, call.bytes + i, 8);
    std::memcpy(&digit, digit_ + i, 8);
    const std::uint64_t w = bytes & digit;
    // Masked again so that a zeroed, unchecked byte cannot fail the row.
    failed |= non_digits(w) & digit;
  }
  return failed == 0;
}

}  // namespace kvpay::cli
