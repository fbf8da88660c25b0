// One call of the routine: the host's records and the per-call work area.
//
// A calculated call computes into `result` and `payment`, copies of the
// host's ResultRecord and PaymentRecord, and writes them back only when the
// calculation completes; a rejected call writes nothing but its code and the
// version. Every work value of the calculation lives here, so calls never
// share state.
#pragma once

#include <cstdint>
#include <cstring>

#include "records/access.h"
#include "records/layout.h"

namespace kvpay::detail {

// The field accessors below are always inlined, whatever the compiler's
// judgement of their size: at each call site the field is a constant, so
// its width and decimals are too, and reads, stores and rounding compile to
// straight-line code for that field.
struct Call {
  // The host's records.
  const char* claim;
  const char* provider;
  const char* wage_index;
  char* host_result;
  char* host_payment;

  // Work copies of ResultRecord and PaymentRecord.
  char result[kRecordSize[static_cast<int>(Record::result)]];
  char payment[kRecordSize[static_cast<int>(Record::payment)]];

  // The claim's per-day scale in hundredths, indexed 1 to 22: DayScaleTable
  // with entry 1 set to the claim's first-day factor (by the first-day step).
  std::uint8_t day_scale[23] = {};
  // The rates of the area adjustment, as integers at their fixed scales
  // (payment/area_adjustment.h).
  wide index_rate = 0;
  wide region_rate = 0;
  // Work values of the stay pricing, in cents.
  std::int64_t stay_amount = 0;
  std::int64_t ratio_stay_amount = 0;

  // The first stored value that lost high-order digits, if any.
  const char* lost = nullptr;

  // Records that a store of the named value lost digits (the first one counts).
  void note_fit(bool fitted, const char* name) {
    if (!fitted && lost == nullptr) lost = name;
  }
  // Stores into a field of the work copies, notes a loss of digits and
  // returns the value the field now holds (what reading it back gives).
  [[gnu::always_inline]] Scaled store_rounded(const Field& f, Scaled v) {
    const Scaled kept = rounded_as(f, v);
    put_digits(f, static_cast<std::int64_t>(kept.units));
    return kept;
  }
  [[gnu::always_inline]] Scaled store_truncated(const Field& f, Scaled v) {
    const Stored s = truncate_to(v, f.width, f.decimals);
    note_fit(!s.lost, f.name);
    put_digits(f, s.units);
    return {s.units, f.decimals};
  }
  // The value field f would hold with v stored rounded into it, a loss of
  // digits noted under the field's name; the field itself is not written.
  // For intermediate values that the field holds only on the way.
  [[gnu::always_inline]] Scaled rounded_as(const Field& f, Scaled v) {
    const Stored s = round_to(v, f.width, f.decimals);
    note_fit(!s.lost, f.name);
    return {s.units, f.decimals};
  }
  // A work value of W digits and D decimals, stored rounded.
  [[gnu::always_inline]] std::int64_t keep_rounded(Scaled v, int width, int decimals,
                                                   const char* name) {
    const Stored s = round_to(v, width, decimals);
    note_fit(!s.lost, name);
    return s.units;
  }
  [[gnu::always_inline]] std::int64_t keep_truncated(Scaled v, int width, int decimals,
                                                     const char* name) {
    const Stored s = truncate_to(v, width, decimals);
    note_fit(!s.lost, name);
    return s.units;
  }

  // Reads a field from whichever record it belongs to (work copies for the
  // result and payment records).
  const char* record_of(const Field& f) const {
    switch (f.record) {
      case Record::claim: return claim;
      case Record::provider: return provider;
      case Record::wage_index: return wage_index;
      case Record::result: return result;
      case Record::payment: return payment;
    }
    return nullptr;
  }
  char* record_of(const Field& f) { return const_cast<char*>(static_cast<const Call*>(this)->record_of(f)); }

  [[gnu::always_inline]] Scaled value(const Field& f) const {
    return kvpay::detail::value(record_of(f), f);
  }
  [[gnu::always_inline]] std::int64_t units(const Field& f) const { return value(f).units; }
  std::string_view text(const Field& f) const { return kvpay::detail::text(record_of(f), f); }
  bool equals(const Field& f, std::string_view literal) const {
    return kvpay::detail::equals(record_of(f), f, literal);
  }
  void put(const Field& f, std::string_view literal) { put_text(record_of(f), f, literal); }
  [[gnu::always_inline]] void put_digits(const Field& f, std::int64_t units) {
    write_digits(at(record_of(f), f), f.width, units);
  }
};

}  // namespace kvpay::detail
