// What the writers share: which output fields a call reported, and the
// output fields laid out once for writing many rows.
#pragma once

#include <cstring>
#include <string_view>
#include <vector>

#include "common/decimal_text.h"
#include "common/pricing.h"
#include "kvpay/kvpay.h"

namespace kvpay::cli {

// The bytes of field f in the call's records.
inline const char* field_bytes(const CallRecords& call, const kvpay_field& f) {
  return call.record(f.record_id) + f.offset;
}

// A calculated call reports every output field; any other call only the
// fields it wrote, which are those no longer blank as the host left them.
// (calculated: call.calculated(), asked once per row.)
inline bool reported(const CallRecords& call, const kvpay_field& f, bool calculated) {
  if (calculated) return true;
  const char* bytes = field_bytes(call, f);
  for (int i = 0; i < f.width; ++i)
    if (bytes[i] != ' ') return true;
  return false;
}

// A call's ResultRecord and PaymentRecord end to end, followed by blanks that
// let a DecimalWriter read any field as blocks.
struct PaddedCall {
  static constexpr std::size_t kBytes = KVPAY_RESULT_RECORD_SIZE + KVPAY_PAYMENT_RECORD_SIZE;
  char bytes[kBytes + DecimalWriter::kSlack];

  explicit PaddedCall(const CallRecords& call) {
    std::memcpy(bytes, call.result.data(), call.result.size());
    std::memcpy(bytes + call.result.size(), call.payment.data(), call.payment.size());
    std::memset(bytes + kBytes, ' ', DecimalWriter::kSlack);
  }
};

// One output field as the writers show it.
struct OutputField {
  const kvpay_field* field;
  std::size_t at;  // of its first byte in PaddedCall::bytes
  bool text;       // shown as its bytes, not as a decimal
  DecimalWriter decimal;

  std::string_view bytes_in(const PaddedCall& call) const {
    return {call.bytes + at, static_cast<std::size_t>(field->width)};
  }
  // reported() for a call that did not calculate.
  bool written_in(const PaddedCall& call) const {
    for (char c : bytes_in(call))
      if (c != ' ') return true;
    return false;
  }
};

// The fields of layout().outputs, in order.
const std::vector<OutputField>& output_fields();

}  // namespace kvpay::cli
