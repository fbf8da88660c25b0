// One call of the routine: the host's records and the per-call work area.
//
// A calculated call keeps every figure it computes (the digit fields of
// ResultRecord and PaymentRecord) as an integer at its field's scale, and
// converts them into digits once, when the calculation completes: the
// figures that later steps use are never read back from digits, and a
// figure replaced by a later step (the blend replaces the stay, treatment
// and outlier amounts) is converted only in its final form. The text fields
// of ResultRecord are set in `result`, a copy of the host's record. A
// rejected call writes nothing but its code and the version. Every work
// value of the calculation lives here, so calls never share state.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "decimal/decimal.h"
#include "records/access.h"
#include "records/layout.h"

namespace kvpay::detail {

// The digit fields a calculated call writes from its figures: the factors
// of ResultRecord and every digit field of PaymentRecord but the constants
// (steps/rate_setup.h).
inline constexpr std::array kFigureFields = {
    &result::secondary_factor,
    &result::age_factor,
    &result::group_factor,
    &result::site_factor,
    &result::first_day_factor,
    &result::ratio_factor,
    &payment::total_payment,
    &payment::blended_total_payment,
    &payment::stay_payment,
    &payment::facility_portion,
    &payment::treatment_payment,
    &payment::outlier_payment,
    &payment::estimated_cost,
    &payment::cost_over_threshold,
    &payment::excess_per_day,
    &payment::outlier_threshold,
    &payment::day_rate,
    &payment::area_base_rate,
    &payment::base_index_portion,
    &payment::base_region_portion,
    &payment::threshold_index_portion,
    &payment::threshold_region_portion,
    &payment::ratio_stay_payment,
};
inline constexpr int kFigureCount = static_cast<int>(kFigureFields.size());

// The position of field F among the figures. Fields are told apart by
// their record and offset (with AddressSanitizer, GCC does not take the
// addresses of two objects as constants it may compare).
template <const Field& F>
consteval int figure_index() {
  for (int i = 0; i < kFigureCount; ++i)
    if (kFigureFields[i]->record == F.record && kFigureFields[i]->offset == F.offset) return i;
  throw "the field is not a figure of the calculation";
}

// The accessors below are always inlined, whatever the compiler's judgement
// of their size: at each call site the field is a constant, so its width and
// decimals are too, and reads, stores and rounding compile to straight-line
// code for that field.
// The value of a digit field, bounded by the field's width.
template <const Field& F>
using FieldValue = Decimal<F.width, F.decimals>;

// The two rates by which every amount of the area adjustment is split
// (steps/area_adjustment.h): index_share x area index (with its sign),
// and region_share x region factor, exact.
struct AreaRates {
  Decimal<11, 9> index;
  Decimal<9, 8> region;
};

struct Call {
  // The host's records.
  const char* claim;
  const char* provider;
  const char* wage_index;
  char* host_result;
  char* host_payment;

  // Work copy of ResultRecord, for its return code and text fields; the
  // calculation sets every byte of the span it writes back.
  char result[kRecordSize[static_cast<int>(Record::result)]];
  // The work values below are set by the step that computes them before
  // any step reads them, so a call does not clear them first.
  // The figures, in units of their fields' last decimal; zero until set
  // (the rate setup clears them).
  std::array<std::int64_t, kFigureCount> figures;

  // The claim's per-day scale in hundredths, indexed 1 to 22: DayScaleTable
  // with entry 1 set to the claim's first-day factor (by the first-day step).
  std::uint8_t day_scale[23];
  // The rates of the area adjustment (steps/area_adjustment.h).
  AreaRates area_rates;
  // Work values of the stay pricing, in cents.
  std::int64_t stay_amount;
  std::int64_t ratio_stay_amount;

  // The first stored value that lost high-order digits, if any.
  const char* lost = nullptr;

  // Records that a store of the named value lost digits (the first one counts).
  void note_fit(bool fitted, const char* name) {
    if (!fitted) note_lost(name);
  }
  void note_lost(const char* name) {
    if (lost == nullptr) lost = name;
  }

  // The figure of field F.
  template <const Field& F>
  [[gnu::always_inline]] FieldValue<F> figure() const {
    return {figures[figure_index<F>()]};
  }
  template <const Field& F>
  [[gnu::always_inline]] void set(std::int64_t units) {
    figures[figure_index<F>()] = units;
  }
  // A work value of W digits and Dec decimals, stored rounded or truncated,
  // a loss of digits noted under `name`.
  template <int W, int Dec, int D, int S>
  [[gnu::always_inline]] Decimal<W, Dec> keep_rounded(Decimal<D, S> v, const char* name) {
    return {round_to<W, Dec>(v, [&] { note_lost(name); })};
  }
  template <int W, int Dec, int D, int S>
  [[gnu::always_inline]] Decimal<W, Dec> keep_truncated(Decimal<D, S> v, const char* name) {
    return {truncate_to<W, Dec>(v, [&] { note_lost(name); })};
  }
  // The value field F would hold with v stored rounded into it, a loss of
  // digits noted under the field's name; the field itself is not written.
  // For intermediate values that the field holds only on the way.
  template <const Field& F, int D, int S>
  [[gnu::always_inline]] FieldValue<F> rounded_as(Decimal<D, S> v) {
    return keep_rounded<F.width, F.decimals>(v, F.name);
  }
  // Stores v into the figure of field F as the field keeps it, notes a loss
  // of digits and returns the value the field now holds.
  template <const Field& F, int D, int S>
  [[gnu::always_inline]] FieldValue<F> store_rounded(Decimal<D, S> v) {
    const FieldValue<F> kept = rounded_as<F>(v);
    set<F>(kept.units);
    return kept;
  }
  template <const Field& F, int D, int S>
  [[gnu::always_inline]] FieldValue<F> store_truncated(Decimal<D, S> v) {
    const FieldValue<F> kept = keep_truncated<F.width, F.decimals>(v, F.name);
    set<F>(kept.units);
    return kept;
  }

  // The record a field of the host's input records, or a text field of
  // ResultRecord, is read from.
  const char* record_of(const Field& f) const {
    switch (f.record) {
      case Record::claim:
        return claim;
      case Record::provider:
        return provider;
      case Record::wage_index:
        return wage_index;
      case Record::result:
        return result;
      case Record::payment:
        break;  // figures only
    }
    return nullptr;
  }

  // Digit fields of the input records.
  template <const Field& F>
  [[gnu::always_inline]] FieldValue<F> value() const {
    return {read_units(record_of(F), F)};
  }
  [[gnu::always_inline]] std::int64_t units(const Field& f) const {
    return read_units(record_of(f), f);
  }
  std::string_view text(const Field& f) const { return kvpay::detail::text(record_of(f), f); }
  bool equals(const Field& f, std::string_view literal) const {
    return kvpay::detail::equals(record_of(f), f, literal);
  }
  // Text fields of ResultRecord.
  void put(const Field& f, std::string_view literal) { put_text(result, f, literal); }

  // Converts the figures into their fields: the factors into the work copy
  // of ResultRecord, PaymentRecord straight into the host's record, first
  // set to `blank_payment` (the constants in their fields, '0' everywhere
  // else, where zero figures are then already in place; '0' in the byte
  // after every figure).
  void write_figures(const char* blank_payment) {
    // The address in a local: a store of digits through a char pointer may
    // alias this object, so a member would be loaded again after each one.
    char* const payment = host_payment;
    copy_bytes<kRecordSize[static_cast<int>(Record::payment)]>(payment, blank_payment);
    [ this, payment ]<std::size_t... I>(std::index_sequence<I...>) {
      (write_figure<I>(payment), ...);
    }
    (std::make_index_sequence<kFigureCount>());
  }
  void clear_figures() {
    [this]<std::size_t... I>(std::index_sequence<I...>) { ((figures[I] = 0), ...); }
    (std::make_index_sequence<kFigureCount>());
  }

 private:
  // True when the figure written after figure I begins at the byte after
  // its field: a write of figure I may then spill into that byte.
  template <std::size_t I>
  static consteval bool next_written_follows() {
    if constexpr (I + 1 >= kFigureFields.size()) {
      return false;
    } else {
      const Field& f = *kFigureFields[I];
      const Field& next = *kFigureFields[I + 1];
      return next.record == f.record && next.offset == f.end();
    }
  }

  // True when the figures of PaymentRecord come in the order of their
  // offsets and each is followed by a byte of the record: the byte after a
  // figure is then never one of an earlier figure.
  static consteval bool payment_figures_ascend() {
    int end = 0;
    for (const Field* f : kFigureFields) {
      if (f->record != Record::payment) continue;
      if (f->offset < end || f->end() >= kRecordSize[static_cast<int>(Record::payment)])
        return false;
      end = f->end();
    }
    return true;
  }

  template <std::size_t I>
  [[gnu::always_inline]] void write_figure(char* payment) {
    constexpr const Field& F = *kFigureFields[I];
    const std::int64_t units = figures[I];
    if constexpr (F.record == Record::payment) {
      // The blank record holds the leading zeros, and zero needs no digits.
      // A value below 10^9 is written as its last nine digits in three
      // words of the padded table of three; the '0' that follows them lands
      // on the byte after the field, which is '0' in the blank record or
      // belongs to a figure written afterwards (payment_figures_ascend).
      static_assert(payment_figures_ascend());
      if (units == 0) return;
      char* p = at(payment, F);
      if constexpr (F.width >= 9) {
        if (F.width == 9 || units < 1000000000) {
          write_nine_digits_and_a_zero(p + F.width - 9, static_cast<std::uint32_t>(units));
          return;
        }
      }
      write_digits(p, F.width, units);
    } else if constexpr (next_written_follows<I>() && (F.width == 3 || F.width == 6)) {
      // Whole words of the padded table of three (kThreeDigits): the byte
      // after the digits is written again by the next figure.
      char* p = at(result, F);
      if constexpr (F.width == 6) {
        std::memcpy(p, kThreeDigits[units / 1000].data(), 4);
        std::memcpy(p + 3, kThreeDigits[units % 1000].data(), 4);
      } else {
        std::memcpy(p, kThreeDigits[units].data(), 4);
      }
    } else {
      write_digits(at(result, F), F.width, units);
    }
  }
};

}  // namespace kvpay::detail
