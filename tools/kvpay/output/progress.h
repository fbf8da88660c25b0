// A progress line on stderr while a long input is priced: rows, rows per
// second and, when the input's size is known, the share done and the time
// left. Shown only when enabled (stderr is a terminal and --quiet is not
// given). The line fits the terminal's width (what does not fit is left
// out: the bar, then the time left, then the rate; the name and the share
// done stay), and a terminal that knows no control sequences (TERM=dumb)
// gets blanks over the old line instead.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kvpay::cli {

class Progress {
 public:
  // The first line comes half a second after the start, and redraws at most
  // every quarter of a second; KVPAY_PROGRESS_DELAY (seconds) in the
  // environment sets both waits, and 0 draws on every update.
  Progress(bool enabled, std::uint64_t total_bytes);
  void update(std::uint64_t rows, std::uint64_t bytes_done);
  // Removes the line.
  void clear();

  // The line for a terminal of width columns (without the carriage return
  // or the erase): its parts as long as they fit in width - 1 columns.
  // Counts are in groups of three; the share done stays below 100% while
  // the run goes on.
  static std::string line(std::uint64_t rows, double seconds, std::uint64_t bytes_done,
                          std::uint64_t total_bytes, std::size_t width);

  // The wait that text, a number of seconds such as "0", "2" or "0.25",
  // names; nothing when it is no such number (or more than an hour).
  static std::optional<std::chrono::milliseconds> delay(const char* text);

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool shown_ = false;
  bool drawn_ = false;          // a line has been drawn since the start
  bool can_erase_;              // the terminal knows the erase to the end of the line
  std::size_t shown_size_ = 0;  // of the line on screen, for blanks over it
  std::uint64_t total_bytes_;
  Clock::duration first_wait_ = std::chrono::milliseconds(500);
  Clock::duration redraw_wait_ = std::chrono::milliseconds(250);
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_ = start_;
};

}  // namespace kvpay::cli
