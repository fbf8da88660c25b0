#include "serve/body_rate.h"

namespace kvpay::serve {

void BodyRate::paused(Clock::time_point now) {
  if (!paused_at_) paused_at_ = now;
}

void BodyRate::resumed(Clock::time_point now) {
  if (!paused_at_) return;
  paused_for_ += now - *paused_at_;
  paused_at_.reset();
}

BodyRate::Clock::duration BodyRate::reading_time(Clock::time_point now) const {
  const Clock::duration paused = paused_for_ + (paused_at_ ? now - *paused_at_ : Clock::duration{});
  return now - start_ - paused;
}

bool BodyRate::keeps_up(Clock::time_point now) {
  if (min_rate_ == 0 || reading_time(now) < window_) return true;
  // Counted over the window's length, so that a check that comes late
  // asks no more of the client than one on time.
  if (bytes_ < min_rate_ * static_cast<std::uint64_t>(window_.count())) return false;
  start_ = now;
  paused_for_ = {};
  if (paused_at_) paused_at_ = now;
  bytes_ = 0;
  return true;
}

}  // namespace kvpay::serve
