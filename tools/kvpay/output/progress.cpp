/*
 * Draws one line on stderr over and over in place: update() begins it with a carriage return and
 * ends it with an erase, so a shorter line leaves no tail of a longer one, and clear() wipes it.
 * Rate and time left are averages since the object was made.
 */
#include "output/progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace kvpay::cli {

Progress::Progress(bool enabled, std::uint64_t total_bytes)
    : enabled_(enabled), total_bytes_(total_bytes) {}

void Progress::update(std::uint64_t rows, std::uint64_t bytes_done) {
  if (!enabled_) return;
  const auto now = Clock::now();
  // last_ starts equal to start_; the half-second check below then also keeps the divisions by
  // seconds off zero.
  if (now - last_ < std::chrono::milliseconds(250)) return;
  last_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  if (seconds < 0.5) return;
  char line[200];
  int n = std::snprintf(line, sizeof line, "\rkvpay: ");
  // bytes_done above zero keeps the time left from dividing by zero: 10 s at a quarter done gives
  // 30 s.
  if (total_bytes_ > 0 && bytes_done > 0 && bytes_done <= total_bytes_) {
    constexpr int kBar = 24;
    const double done = static_cast<double>(bytes_done) / static_cast<double>(total_bytes_);
    const int filled = static_cast<int>(done * kBar);
    char bar[kBar + 1];
    for (int i = 0; i < kBar; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kBar] = '\0';
    n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n),
                       "[%s] %3.0f%%, about %.0f s left, ", bar, done * 100.0,
                       seconds * (1.0 - done) / done);
  }
  n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%llu rows, %.0f rows/s",
                     static_cast<unsigned long long>(rows), static_cast<double>(rows) / seconds);
  n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "\033[K");
  if (::write(STDERR_FILENO, line, static_cast<std::size_t>(n)) > 0) shown_ = true;
}

void Progress::clear() {
  if (!shown_) return;
  static const char kClear[] = "\r\033[K";
  if (::write(STDERR_FILENO, kClear, sizeof kClear - 1) < 0) {
  }
  shown_ = false;
}

}  // namespace kvpay::cli
