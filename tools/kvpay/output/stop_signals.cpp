/*
 * Keeps what a signal handler needs in fixed buffers and atomics, which the public functions fill
 * while the run goes on. on_stop_signal() reads them, removes the temporary file if g_remove is
 * set, writes one line and ends the process by the same signal.
 */
#include "output/stop_signals.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace kvpay::cli {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Filled before the flag that makes them visible to the handler is set.
char g_temporary[PATH_MAX + 1];
char g_target[PATH_MAX + 1];
std::atomic<bool> g_remove{false};
std::atomic<bool> g_counting{false};
std::atomic<std::uint64_t> g_rows{0};
std::atomic<bool> g_watching{false};
bool g_terminal = false;  // stderr: the message starts on a line of its own

// The pieces of the message, appended without allocating.
struct Line {
  char text[2 * PATH_MAX + 128];
  std::size_t size = 0;

  void add(const char* s) {
    // Text that does not fit is cut, so size never passes the end of the buffer.
    const std::size_t n = std::strlen(s);
    const std::size_t room = sizeof text - size;
    std::memcpy(text + size, s, n < room ? n : room);
    size += n < room ? n : room;
  }
  void add(std::uint64_t n) {
    char digits[24];
    std::size_t k = sizeof digits;
    digits[--k] = '\0';
    // Filled from the back, lowest digit first; the loop runs at least once, so 0 gives "0".
    do {
      digits[--k] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0);
    add(digits + k);
  }
};

const char* name_of(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

extern "C" void on_stop_signal(int signal) {
  // Read and cleared in one step, and kept for the message, which speaks of the target only when a
  // removal was due.
  const bool remove = g_remove.exchange(false);
  if (remove) ::unlink(g_temporary);
  Line line;
  if (g_terminal) line.add("\n");
  line.add("kvpay: stopped by ");
  line.add(name_of(signal));
  if (g_counting.load()) {
    const std::uint64_t rows = g_rows.load();
    line.add(" after writing ");
    line.add(rows);
    line.add(rows == 1 ? " row" : " rows");
  }
  if (remove) {
    line.add("; ");
    line.add(g_target);
    line.add(" left as it was");
  }
  line.add("\n");
  // A failed write must not keep the process alive. The raised signal is blocked while its handler
  // runs, so it takes effect on return.
  if (::write(STDERR_FILENO, line.text, line.size) < 0) {
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void watch_stop_signals() {
  if (g_watching.exchange(true)) return;
  // Set before the first handler is installed, since the handler reads this plain bool.
  g_terminal = ::isatty(STDERR_FILENO) != 0;
  for (int s : kSignals) {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int other : kSignals) sigaddset(&action.sa_mask, other);  // one report only
    ::sigaction(s, &action, nullptr);
  }
}

// Makes later calls of watch_stop_signals() return at once; handlers already installed stay.
void never_watch_stop_signals() { g_watching.store(true); }

void stop_signals_remove(const std::string& temporary, const std::string& target) {
  // Off while the names change, so that a signal cannot unlink a half-copied name; a name that is
  // too long leaves it off.
  g_remove.store(false);
  if (temporary.size() > PATH_MAX || target.size() > PATH_MAX) return;
  std::memcpy(g_temporary, temporary.c_str(), temporary.size() + 1);
  std::memcpy(g_target, target.c_str(), target.size() + 1);
  g_remove.store(true);
}

void stop_signals_keep() { g_remove.store(false); }

void stop_signals_rows(std::uint64_t rows) {
  g_counting.store(true);
  g_rows.store(rows);
}

}  // namespace kvpay::cli
