// A progress line on stderr while a long input is priced: rows, rows per
// second and, when the input's size is known, the share done and the time
// left. Shown only when enabled (stderr is a terminal and --quiet is not
// given). The line fits the terminal's width (what does not fit is left
// out: the bar, then the time left, then the name; the share done stays), and a terminal that knows
// no control sequences (TERM=dumb) gets blanks over the old line instead.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kvpay::cli {

class Progress {
 public:
  Progress(bool enabled, std::uint64_t total_bytes);
  // Redraws at most a few times a second.
  void update(std::uint64_t rows, std::uint64_t bytes_done);
  // Removes the line.
  void clear();

  // The line for a terminal of width columns (without the carriage return
  // or the erase): its parts as long as they fit in width - 1 columns.
  static std::string line(std::uint64_t rows, double seconds, std::uint64_t bytes_done,
                          std::uint64_t total_bytes, std::size_t width);

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool shown_ = false;
  bool can_erase_;              // the terminal knows the erase to the end of the line
  std::size_t shown_size_ = 0;  // of the line on screen, for blanks over it
  std::uint64_t total_bytes_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_ = start_;
};

}  // namespace kvpay::cli
