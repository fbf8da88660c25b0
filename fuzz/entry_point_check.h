// Prices one fuzz input through KVPAY042 and checks every promise a call
// makes about the bytes it writes and the figures it reports. Shared by the
// libFuzzer target and the corpus replay of the test suite.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kvpay/kvpay.h"
#include "kvpay/kvpay.hpp"
#include "records.h"

namespace kvpay::fuzz {

// The six records of one call, each alone in its own allocation between
// guard bytes. With no guard bytes each allocation is exactly the record, so
// AddressSanitizer reports any access past it.
class Records {
 public:
  static constexpr unsigned char kGuardByte = 0xa5;

  Records(const unsigned char* input, std::size_t guard) : guard_(guard) {
    for (int s = 0; s < kSlots; ++s) {
      buf_[s].assign(guard + kSlotSize[s] + guard, kGuardByte);
      std::memcpy(at(Slot(s)), input + kSlotStart[s], kSlotSize[s]);
    }
  }
  unsigned char* at(Slot s) { return buf_[s].data() + guard_; }
  const unsigned char* at(Slot s) const { return buf_[s].data() + guard_; }
  std::string_view view(Slot s) const {
    return {reinterpret_cast<const char*>(at(s)), kSlotSize[s]};
  }

  bool guards_intact() const {
    for (int s = 0; s < kSlots; ++s)
      for (std::size_t i = 0; i < guard_; ++i)
        if (buf_[s][i] != kGuardByte || buf_[s][guard_ + kSlotSize[s] + i] != kGuardByte)
          return false;
    return true;
  }

  // ReservedParameter may be null: the routine never looks at it.
  int call(bool null_reserved = false) {
    return KVPAY042(at(kClaim), at(kResult), at(kPayment), null_reserved ? nullptr : at(kReserved),
                    at(kProvider), at(kWageIndex));
  }

 private:
  std::size_t guard_;
  std::array<std::vector<unsigned char>, kSlots> buf_;
};

// Reads every figure and text of every step, so that a value pointing at
// storage that is gone shows up under AddressSanitizer.
class ReadEverything : public Observer {
 public:
  void on_step(const TraceStep& step) override {
    touch(step.step);
    touch(step.note);
    for (const TraceValue& v : step.values) {
      touch(v.name);
      touch(v.text);
      sum_ += static_cast<unsigned long long>(v.units) + static_cast<unsigned>(v.scale);
    }
  }
  unsigned long long sum() const { return sum_; }

 private:
  void touch(std::string_view s) {
    for (char c : s) sum_ += static_cast<unsigned char>(c);
  }
  unsigned long long sum_ = 0;
};

namespace check_detail {

inline std::string code_text(std::string_view code) {
  std::string out;
  for (unsigned char c : code) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return '"' + out + '"';
}

// Which bytes of result and payment a call of the given kind may write.
enum class Outcome { skipped, rejected, calculated };

inline bool may_write(Outcome outcome, const kvpay_field& f) {
  if (f.direction == KVPAY_INPUT) return false;
  const std::string_view name = f.name;
  if (name == "calc_version") return true;
  if (name == "return_code") return outcome != Outcome::skipped;
  return outcome == Outcome::calculated;
}

// Bytes outside what the outcome allows that differ from the input.
inline std::string stray_writes(Outcome outcome, const unsigned char* input, const Records& r) {
  for (Slot s : {kResult, kPayment}) {
    std::vector<bool> allowed(kSlotSize[s], false);
    // A calculated call writes the whole payment record, its unnamed bytes too.
    if (s == kPayment && outcome == Outcome::calculated) allowed.assign(kSlotSize[s], true);
    for (std::size_t i = 0; i < kvpay_field_count(); ++i) {
      const kvpay_field& f = *kvpay_field_at(i);
      if (slot_of(f.record_id) == s && may_write(outcome, f))
        for (int b = f.offset; b < f.offset + f.width; ++b) allowed[b] = true;
    }
    for (std::size_t b = 0; b < kSlotSize[s]; ++b)
      if (!allowed[b] && r.at(s)[b] != input[kSlotStart[s] + b])
        return std::string(s == kResult ? "result" : "payment") + " byte " + std::to_string(b) +
               " written on a call that may not write it";
  }
  return {};
}

// The figures of a calculated call agree with each other.
inline std::string calculated_figures(const Records& r, std::string_view code) {
  const unsigned char* payment = r.at(kPayment);
  std::vector<bool> named(kSlotSize[kPayment], false);
  for (std::size_t i = 0; i < kvpay_field_count(); ++i) {
    const kvpay_field& f = *kvpay_field_at(i);
    if (f.kind != KVPAY_DIGITS || f.direction == KVPAY_INPUT) continue;
    const unsigned char* rec = r.at(slot_of(f.record_id));
    if (read_units(f, rec) < 0)
      return std::string(f.record) + "." + f.name +
             " holds a non-digit: " + code_text(bytes_of(f, rec));
    if (f.record_id == KVPAY_PAYMENT_RECORD)
      for (int b = f.offset; b < f.offset + f.width; ++b) named[b] = true;
  }
  for (std::size_t b = 0; b < named.size(); ++b)
    if (!named[b] && payment[b] != '0') return "payment byte " + std::to_string(b) + " is not '0'";

  auto amount = [&](const char* name) { return read_units(field("payment", name), payment); };
  const long long total = amount("total_payment");
  const long long blended = amount("blended_total_payment");
  const long long stay = amount("stay_payment");
  const long long facility = amount("facility_portion");
  const long long treatment = amount("treatment_payment");
  const long long outlier = amount("outlier_payment");
  const long long ratio_stay = amount("ratio_stay_payment");

  // The area index is reported as its magnitude: the same digits, the sign
  // taken out of the last byte.
  std::string area(bytes_of(field("wage_index", "area_index"), r.at(kWageIndex)));
  if (area.back() >= 'p' && area.back() <= 'y') area.back() = static_cast<char>(area.back() - 0x40);
  if (bytes_of(field("result", "area_index"), r.at(kResult)) != area)
    return "result.area_index is not the magnitude of the area index";

  const std::string_view blend = bytes_of(field("result", "blend_indicator"), r.at(kResult));
  if (blend != bytes_of(field("provider", "blend_indicator"), r.at(kProvider)))
    return "result.blend_indicator is not the provider's";
  if (blended != stay + facility + treatment + ratio_stay + outlier)
    return "blended_total_payment is not the sum of the five blended amounts";
  if (code == "00" && outlier > 0) return "\"00\" with an outlier payment above zero";
  if (blend == "4") {
    if (total != blended) return "blend 4: total_payment differs from blended_total_payment";
    if (facility != 0) return "blend 4: facility_portion is not zero";
    if ((code == "02") != (outlier > 0)) return "blend 4: \"02\" and outlier_payment disagree";
  }
  return {};
}

// What one call wrote, judged against the input it started from.
inline std::string written(const unsigned char* input, const Records& r) {
  const std::string_view code_in(reinterpret_cast<const char*>(input + kSlotStart[kResult]) +
                                     field("result", "return_code").offset,
                                 2);
  const std::string_view code = bytes_of(field("result", "return_code"), r.at(kResult));
  if (bytes_of(field("result", "calc_version"), r.at(kResult)) != KVPAY_CALC_VERSION)
    return "CalcVersion is not " KVPAY_CALC_VERSION;

  Outcome outcome = Outcome::skipped;
  if (code_in == "00") {
    const std::string code_z(code);
    const kvpay_return_code* rc = kvpay_return_code_find(code_z.c_str());
    if (rc == nullptr) return "undocumented return code " + code_text(code);
    outcome = rc->calculated ? Outcome::calculated : Outcome::rejected;
  } else if (code != code_in) {
    return "entered with " + code_text(code_in) + ", left with " + code_text(code);
  }
  std::string problem = stray_writes(outcome, input, r);
  if (problem.empty() && outcome == Outcome::calculated) problem = calculated_figures(r, code);
  return problem.empty() ? problem : "return code " + code_text(code) + ": " + problem;
}

}  // namespace check_detail

// Prices the input (its first kInputSize bytes, blank-padded when shorter,
// split into the six records; ReturnCode comes from the input too) and
// returns the first broken promise, or an empty string.
inline std::string check_entry_point(const std::uint8_t* data, std::size_t size) {
  std::array<unsigned char, kInputSize> input;
  input.fill(' ');
  std::memcpy(input.data(), data, size < kInputSize ? size : kInputSize);

  Records guarded(input.data(), 32);
  if (guarded.call() != 0) return "KVPAY042 did not return 0 for six records";
  if (!guarded.guards_intact()) return "a guard byte around a record changed";
  for (Slot s : {kClaim, kReserved, kProvider, kWageIndex})
    if (guarded.view(s) !=
        std::string_view(reinterpret_cast<const char*>(&input[kSlotStart[s]]), kSlotSize[s]))
      return "input record " + std::to_string(s + 1) + " was written";
  std::string problem = check_detail::written(input.data(), guarded);
  if (!problem.empty()) return problem;

  // The same input again, in records of exactly their size and without a
  // ReservedParameter, gives the same bytes.
  Records exact(input.data(), 0);
  exact.call(true);
  if (exact.view(kResult) != guarded.view(kResult) ||
      exact.view(kPayment) != guarded.view(kPayment))
    return "pricing the same input again gave other bytes";

  // And so does the C++ entry point with an observer.
  Records traced(input.data(), 0);
  ReadEverything observer;
  if (kvpay::price(traced.at(kClaim), traced.at(kResult), traced.at(kPayment), traced.at(kProvider),
                   traced.at(kWageIndex), &observer) != 0)
    return "kvpay::price did not return 0";
  if (traced.view(kResult) != guarded.view(kResult) ||
      traced.view(kPayment) != guarded.view(kPayment))
    return "kvpay::price with an observer wrote other bytes than KVPAY042";
  return {};
}

}  // namespace kvpay::fuzz
