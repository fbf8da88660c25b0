// Whether a batch's body comes at least as fast as the service asks: at
// each check, a window of reading that has run its full length must have
// brought min_rate bytes a second on average, else the client is too slow
// and its batch is ended, so that clients that trickle their bodies cannot
// hold the places of the batches. The time the service itself stopped
// reading (its pricer behind) is not counted. Times are given by the
// caller.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace kvpay::serve {

class BodyRate {
 public:
  using Clock = std::chrono::steady_clock;

  // min_rate 0: any rate will do.
  BodyRate(std::uint64_t min_rate, std::chrono::seconds window, Clock::time_point now)
      : min_rate_(min_rate), window_(window), start_(now) {}

  void received(std::uint64_t bytes) { bytes_ += bytes; }
  // The service stopped reading, and read on again.
  void paused(Clock::time_point now);
  void resumed(Clock::time_point now);
  // False when a window that ended by now brought too few bytes; else a
  // window that ended starts the next one.
  bool keeps_up(Clock::time_point now);

 private:
  Clock::duration reading_time(Clock::time_point now) const;

  const std::uint64_t min_rate_;
  const std::chrono::seconds window_;
  Clock::time_point start_;
  Clock::duration paused_for_{};
  std::optional<Clock::time_point> paused_at_;
  std::uint64_t bytes_ = 0;
};

}  // namespace kvpay::serve
