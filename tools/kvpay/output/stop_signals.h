// What the process undoes and says when a signal ends it (SIGINT, SIGTERM,
// SIGHUP): the temporary output file is removed, so that the file it was to
// replace stays as it was, and one line on stderr says which signal stopped
// the run, after how many rows and what became of the output. The process
// then ends by the same signal, as it would have without the handlers (the
// shell sees 128 + its number).
//
// The handlers do only what a signal handler may: unlink, write, raise. The
// names they use are copied into fixed storage beforehand.
#pragma once

#include <cstdint>
#include <string>

namespace kvpay::cli {

// Installs the handlers (once per process; later calls do nothing).
void watch_stop_signals();

// From now on a signal removes temporary and says that target (the name the
// user gave) was left as it was. Names longer than a path can be are not
// kept, and then nothing is removed.
void stop_signals_remove(const std::string& temporary, const std::string& target);
// The temporary file is gone or in place: a signal no longer removes it.
void stop_signals_keep();

// Rows handed to the output so far (the last of them may be still being
// written when a signal comes), for the message; a command that counts none
// says no number.
void stop_signals_rows(std::uint64_t rows);

}  // namespace kvpay::cli
