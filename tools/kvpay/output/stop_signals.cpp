/*
 * Keeps a fixed table of the files a run is replacing and, when a stop signal arrives, removes
 * their temporaries, reports on stderr and lets the signal end the process. Callers claim a place
 * with stop_signals_watch(), may name a temporary for it, and free it with stop_signals_forget().
 * The handler can interrupt these calls at any point, so they share atomic flags with it, and the
 * order in which the flags change is what keeps it from reading a half-written name.
 */
#include "output/stop_signals.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "output/left_as_it_was.h"

namespace kvpay::cli {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// One file the run would replace. Its names are filled before the flag that
// makes them visible to the handler is set.
struct Watched {
  std::atomic<bool> taken{false};   // the place belongs to a file
  std::atomic<bool> active{false};  // target is named, and temporary removed
  std::atomic<bool> has_temporary{false};
  char target[PATH_MAX + 1];
  char temporary[PATH_MAX + 1];
};

// The output, the rows to mend, the summary, and one to spare.
constexpr std::size_t kPlaces = 4;
Watched g_watched[kPlaces];
std::atomic<bool> g_counting{false};
std::atomic<std::uint64_t> g_rows{0};
std::atomic<bool> g_watching{false};
bool g_terminal = false;  // stderr: the message starts on a line of its own

// The pieces of the message, appended without allocating.
struct Line {
  char text[kPlaces * PATH_MAX + 128];
  std::size_t size = 0;

  // Text beyond the buffer is cut off, so the handler never writes past its end.
  void add(const char* s) {
    const std::size_t n = std::strlen(s);
    const std::size_t room = sizeof text - size;
    std::memcpy(text + size, s, n < room ? n : room);
    size += n < room ? n : room;
  }
  void add(std::uint64_t n) {
    char digits[24];
    std::size_t k = sizeof digits;
    digits[--k] = '\0';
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

bool fits(const std::string& name) { return name.size() <= PATH_MAX; }

// The other stop signals are blocked while this runs, and so is the one being handled. The signal
// raised at the end therefore stays pending until the handler returns, and then meets the default
// action, which ends the process.
extern "C" void on_stop_signal(int signal) {
  const char* left[kPlaces];
  std::size_t count = 0;
  for (Watched& w : g_watched) {
    // Taking the flag with exchange means each watched file is handled once.
    if (!w.active.exchange(false)) continue;
    if (w.has_temporary.load()) ::unlink(w.temporary);
    left[count++] = w.target;
  }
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
  if (count > 0) {
    line.add("; ");
    add_left_as_it_was(left, count, [&line](const char* s) { line.add(s); });
  }
  line.add("\n");
  if (::write(STDERR_FILENO, line.text, line.size) < 0) {
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void watch_stop_signals() {
  // never_watch_stop_signals() sets this same flag, which makes a later call return here.
  if (g_watching.exchange(true)) return;
  g_terminal = ::isatty(STDERR_FILENO) != 0;
  for (int s : kSignals) {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int other : kSignals) sigaddset(&action.sa_mask, other);  // one report only
    ::sigaction(s, &action, nullptr);
  }
}

StopSignalsHeld::StopSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int s : kSignals) sigaddset(&held, s);
  ::pthread_sigmask(SIG_BLOCK, &held, &before_);
}

// Puts back the mask found at construction instead of unblocking, so signals the caller had
// already blocked stay blocked.
StopSignalsHeld::~StopSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

void never_watch_stop_signals() { g_watching.store(true); }

int stop_signals_watch(const std::string& target) {
  if (!fits(target)) return -1;
  for (std::size_t i = 0; i < kPlaces; ++i) {
    Watched& w = g_watched[i];
    // The exchange both tests and claims the place, so two callers cannot get the same one.
    if (w.taken.exchange(true)) continue;
    std::memcpy(w.target, target.c_str(), target.size() + 1);
    w.has_temporary.store(false);
    // Set last, once target is complete and has_temporary is cleared of what the place's former
    // file left.
    w.active.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

void stop_signals_temporary(int place, const std::string& temporary) {
  if (place < 0) return;
  Watched& w = g_watched[place];
  // Cleared before the copy, so a signal during it does not unlink a partly written name.
  w.has_temporary.store(false);
  if (!fits(temporary)) {
    w.active.store(false);  // it could not be removed: nothing is said
    return;
  }
  std::memcpy(w.temporary, temporary.c_str(), temporary.size() + 1);
  w.has_temporary.store(true);
}

void stop_signals_forget(int place) {
  if (place < 0) return;
  Watched& w = g_watched[place];
  w.active.store(false);
  w.has_temporary.store(false);
  // Released last: a new owner could otherwise claim the place and have its active flag cleared by
  // this call.
  w.taken.store(false);
}

void stop_signals_rows(std::uint64_t rows) {
  g_counting.store(true);
  g_rows.store(rows);
}

// Leaves g_counting alone, so the message gives a number only if stop_signals_rows() has been
// called too.
void stop_signals_add_rows(std::uint64_t rows) { g_rows.fetch_add(rows); }

}  // namespace kvpay::cli
