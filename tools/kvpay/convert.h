// From the named values of a claim row to the three records a host passes.
#pragma once

#include <string>

#include "input_row.h"
#include "pricing.h"

namespace kvpay::cli {

// Fills records from row. An empty or absent value leaves its field blank,
// so that the routine's own edits judge it. Returns "" on success, else the
// first problem as "column: reason"; a value is never rounded or cut to fit.
std::string to_records(const InputRow& row, ClaimRecords& records);

// Places one value into the field f at dest (f.width bytes) by the same
// rules; an empty or absent value leaves the bytes as they are. Returns "" or
// the reason.
std::string put_value(const kvpay_field& f, const InputValue& v, char* dest);

}  // namespace kvpay::cli
