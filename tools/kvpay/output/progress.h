// A progress line on stderr while a long input is priced: rows, rows per
// second and, when the input's size is known, the share done and time left.
// Shown only when enabled (stderr is a terminal and --quiet is not given).
#pragma once

#include <chrono>
#include <cstdint>

namespace kvpay::cli {

class Progress {
 public:
  Progress(bool enabled, std::uint64_t total_bytes);
  // Redraws at most a few times a second.
  void update(std::uint64_t rows, std::uint64_t bytes_done);
  // Removes the line.
  void clear();

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool shown_ = false;
  std::uint64_t total_bytes_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_ = start_;
};

}  // namespace kvpay::cli
