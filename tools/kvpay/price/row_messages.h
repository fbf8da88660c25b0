// How many of a run's row messages go to stderr (--max-messages), and the
// count of the others.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvpay::cli {

// The row messages shown: the first max of them; the others are counted.
class RowMessages {
 public:
  explicit RowMessages(std::uint64_t max) : max_(max) {}
  // Of the lines text holds, rows of them row messages (the rest notices,
  // which are always shown), what is to be shown.
  std::string_view shown(std::string_view text, std::uint64_t rows) {
    if (rows == 0) return text;
    const std::uint64_t room = max_ - shown_;
    if (rows <= room) {
      shown_ += rows;
      return text;
    }
    std::size_t end = 0;
    for (std::uint64_t i = 0; i < room; ++i) end = text.find('\n', end) + 1;
    shown_ = max_;
    hidden_ += rows - room;
    return text.substr(0, end);
  }
  // "kvpay: 12 more row messages not shown (--max-messages)\n", or "".
  std::string rest() const {
    if (hidden_ == 0) return {};
    return "kvpay: " + std::to_string(hidden_) +
           (hidden_ == 1 ? " more row message" : " more row messages") +
           " not shown (--max-messages)\n";
  }

 private:
  std::uint64_t max_;
  std::uint64_t shown_ = 0;
  std::uint64_t hidden_ = 0;
};

}  // namespace kvpay::cli
