// What the process undoes and says when a signal ends it (SIGINT, SIGTERM,
// SIGHUP): every file the run would have replaced stays as it was (a named
// temporary file beside it is removed; an unnamed one goes with the
// process), and one line on stderr says which signal stopped the run, after
// how many rows and which files were left as they were. The process then
// ends by the same signal, as it would have without the handlers (the shell
// sees 128 + its number).
//
// The handlers do only what a signal handler may: unlink, write, raise. The
// names they use are copied beforehand into a small fixed table.
#pragma once

#include <signal.h>

#include <cstdint>
#include <string>

namespace kvpay::cli {

// Installs the handlers (once per process; later calls do nothing).
void watch_stop_signals();
// For the formats library inside another program, whose signals are its
// own: from now on watch_stop_signals installs nothing.
void never_watch_stop_signals();

// From now on a signal says that target (the name the user gave) was left
// as it was. Returns the place of target in the table, for the calls below,
// or -1 when the table is full or the name longer than a path can be (then
// a signal says nothing of it).
int stop_signals_watch(const std::string& target);
// A signal also removes temporary, the named file that is to replace the
// watched target.
void stop_signals_temporary(int place, const std::string& temporary);
// Target is in place, or the run goes on without it: a signal neither names
// it nor removes anything for it. Does nothing for -1.
void stop_signals_forget(int place);

// While one lives, the stop signals wait in the calling thread: a file made
// and then watched in its life is never left behind by a signal that comes
// between the two. A signal that came meanwhile ends the run when it dies.
// The files are made and put in place while the run has one thread, so no
// other thread takes the signal instead.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Rows handed to the output so far (the last of them may be still being
// written when a signal comes), for the message; a command that counts none
// says no number.
void stop_signals_rows(std::uint64_t rows);
// Adds rows to those handed to the output (from any thread).
void stop_signals_add_rows(std::uint64_t rows);

}  // namespace kvpay::cli
