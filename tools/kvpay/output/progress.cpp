/*
 * Draws one status line on stderr while input is priced, redraws it in place and removes it again.
 * The constructor settles the waits and whether the terminal can erase. Each update() returns
 * early when progress is off or the current wait has not passed; otherwise line() composes the
 * text and it is written over the old one. shown_size_ keeps the length on screen, so that
 * update() and clear() can put blanks over it where the terminal cannot erase. line() and delay()
 * are static and touch no object state.
 */
#include "output/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "common/messages.h"
#include "output/tally.h"

namespace kvpay::cli {
namespace {

constexpr const char* kDelayVariable = "KVPAY_PROGRESS_DELAY";

// The columns of the terminal on stderr: its window size, else $COLUMNS,
// else 80.
std::size_t terminal_width() {
  struct winsize ws {};
  // A window size of zero columns counts as unknown, and the search goes on to the environment.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const long n = std::strtol(columns, nullptr, 10);
    if (n > 0) return static_cast<std::size_t>(n);
  }
  return 80;
}

bool terminal_can_erase() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

void write_all(const std::string& text) {
  if (::write(STDERR_FILENO, text.data(), text.size()) < 0) {
    // A progress line that cannot be shown is not shown.
  }
}

}  // namespace

Progress::Progress(bool enabled, std::uint64_t total_bytes)
    : enabled_(enabled), can_erase_(terminal_can_erase()), total_bytes_(total_bytes) {
  // The variable is read only when progress is enabled, so a bad value brings no message in a run
  // that shows no line.
  const char* text = enabled_ ? std::getenv(kDelayVariable) : nullptr;
  if (text == nullptr) return;
  if (const std::optional<std::chrono::milliseconds> wait = delay(text)) {
    first_wait_ = *wait;
    redraw_wait_ = *wait;
  } else {
    write_all(std::string("kvpay: ") + kDelayVariable + ": " + quoted(std::string_view(text)) +
              " is not a number of seconds from 0 to 3600; the usual waits are used\n");
  }
}

// Reads the text by hand, so no rounding enters: "0.25" gives 0 seconds, then 2 * 100 + 5 * 10 =
// 250 ms. Digits on one side of the point are enough (".5", "2."), but a lone point, an empty
// text, a sign or anything after the number is refused.
std::optional<std::chrono::milliseconds> Progress::delay(const char* text) {
  // Whole seconds, then up to three decimals: milliseconds, exactly.
  constexpr std::uint64_t kMostSeconds = 3600;
  std::uint64_t seconds = 0, millis = 0;
  const char* at = text;
  for (; *at >= '0' && *at <= '9'; ++at) {
    seconds = seconds * 10 + static_cast<std::uint64_t>(*at - '0');
    // Stopping here also keeps a long run of digits from overflowing seconds.
    if (seconds > kMostSeconds) return std::nullopt;
  }
  bool digits = at != text;
  if (*at == '.') {
    ++at;
    std::uint64_t scale = 100;
    for (; *at >= '0' && *at <= '9'; ++at, digits = true) {
      if (scale == 0) return std::nullopt;  // finer than a millisecond
      millis += scale * static_cast<std::uint64_t>(*at - '0');
      scale /= 10;
    }
  }
  const std::uint64_t total = seconds * 1000 + millis;
  // The total is checked again because the decimals can pass the limit: "3600.5" gets through the
  // loop above but makes 3600500 ms.
  if (!digits || *at != '\0' || total > kMostSeconds * 1000) return std::nullopt;
  return std::chrono::milliseconds(total);
}

std::string Progress::line(std::uint64_t rows, double seconds, std::uint64_t bytes_done,
                           std::uint64_t total_bytes, std::size_t width) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", seconds > 0 ? static_cast<double>(rows) / seconds : 0.0);
  const std::string count = in_groups_of_three(std::to_string(rows)) + " rows";
  const std::string rate = ", " + in_groups_of_three(text) + " rows/s";
  std::string bar, share, left;
  // With an unknown size, nothing read yet or more read than expected, the line has no share, bar
  // or time left; this also keeps the division by done below from being one by zero.
  if (total_bytes > 0 && bytes_done > 0 && bytes_done <= total_bytes) {
    constexpr unsigned kBar = 24;
    // What is left to do after the last input byte (the last rows, the
    // output) still takes a while: 100% is for a run that has ended.
    const double done = static_cast<double>(bytes_done) / static_cast<double>(total_bytes);
    const unsigned percent = std::min(99u, static_cast<unsigned>(done * 100.0));
    const unsigned filled = std::min(kBar - 1, static_cast<unsigned>(done * kBar));
    bar = "[";
    bar.append(filled, '#');
    bar.append(kBar - filled, '.');
    bar += "] ";
    std::snprintf(text, sizeof text, "%3u%%, ", percent);
    share = text;
    // Assumes the rest goes at the average pace so far: 30 s for a quarter of the bytes gives 30 *
    // 0.75 / 0.25 = 90 s left.
    const double seconds_left = seconds * (1.0 - done) / done;
    if (seconds_left >= 1.0) {
      std::snprintf(text, sizeof text, "about %.0f s left, ", seconds_left);
      left = text;
    }
  }
  const std::string prefix = "kvpay: ";
  const std::size_t room = width > 1 ? width - 1 : 0;  // the last column would wrap
  auto join = [](std::initializer_list<const std::string*> parts) {
    std::string out;
    for (const std::string* part : parts) out.append(*part);
    return out;
  };
  // The longest of these that fits; the name stays, as on every line the
  // tool writes.
  for (const std::string& candidate :
       {join({&prefix, &bar, &share, &left, &count, &rate}),
        join({&prefix, &share, &left, &count, &rate}), join({&prefix, &share, &count, &rate}),
        join({&prefix, &share, &count})})
    if (candidate.size() <= room) return candidate;
  return join({&prefix, &share, &count}).substr(0, room);
}

void Progress::update(std::uint64_t rows, std::uint64_t bytes_done) {
  if (!enabled_) return;
  const auto now = Clock::now();
  // last_ begins as the start time, so the first wait counts from construction. A wait of 0 lets
  // every call draw.
  if (now - last_ < (drawn_ ? redraw_wait_ : first_wait_)) return;
  last_ = now;
  drawn_ = true;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const std::string text = line(rows, seconds, bytes_done, total_bytes_, terminal_width());
  std::string out = "\r";
  out += text;
  if (can_erase_) {
    out += "\033[K";
  } else if (shown_size_ > text.size()) {
    // When 40 columns were shown and 35 are new, 5 blanks cover the rest; the text is then written
    // again to leave the cursor right after it.
    out.append(shown_size_ - text.size(), ' ');  // over what the old line had more
    out += '\r';
    out += text;
  }
  write_all(out);
  shown_ = true;
  shown_size_ = text.size();
}

void Progress::clear() {
  if (!shown_) return;
  std::string out = "\r";
  if (can_erase_) {
    out += "\033[K";
  } else {
    out.append(shown_size_, ' ');
    out += '\r';
  }
  write_all(out);
  shown_ = false;
  shown_size_ = 0;
}

}  // namespace kvpay::cli
