// A priced claim handed to the C side: its code, outcome and figures as the
// tool's writers show them, and a claim that could not be read, or memory
// that ran out, as the error.
#pragma once

#include <new>
#include <string_view>

#include "common/pricing.h"
#include "glue.h"

namespace kvpay_pg {

// out->error set to message, cut to its room.
void copy_error(kvpay_pg_priced &out, std::string_view message);

// out emptied: not read, no error, no figure.
void clear_priced(kvpay_pg_priced &out);

// The code, outcome and figures of a call into out, which is read.
void put_figures(const kvpay::cli::CallRecords &records, kvpay_pg_priced &out);

// run(), which returns 0, or -1 with out's error saying what went wrong
// when it throws.
template <class Run>
int guarded(kvpay_pg_priced &out, Run run) {
  try {
    return run();
  } catch (const std::bad_alloc &) {
    copy_error(out, "out of memory");
  } catch (...) {
    copy_error(out, "unexpected failure in the formats code");
  }
  out.read = 0;
  return -1;
}

}  // namespace kvpay_pg
