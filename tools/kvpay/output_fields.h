// What the writers share: which output fields a call reported.
#pragma once

#include "kvpay/kvpay.h"
#include "pricing.h"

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

}  // namespace kvpay::cli
