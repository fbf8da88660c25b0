#include "serve/batch_channel.h"

#include <algorithm>
#include <cstring>

namespace kvpay::serve {

void BatchChannel::wake(std::unique_lock<std::mutex>& lock) {
  std::function<void()> wake = wake_;
  lock.unlock();
  if (wake) wake();
}

long BatchChannel::read(char* dest, std::size_t n, std::string& error) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (failed_) {
      error = "the connection closed before the end of the body";
      return -1;
    }
    if (body_read_ < body_.size()) {
      const std::size_t k = std::min(n, body_.size() - body_read_);
      std::memcpy(dest, body_.data() + body_read_, k);
      body_read_ += k;
      // A connection that stopped reading with the buffer full goes on
      // once half of it is read.
      if (paused_ && body_.size() - body_read_ <= most_unread_ / 2) {
        paused_ = false;
        work_.wants_body = true;
        wake(lock);
      }
      return static_cast<long>(k);
    }
    if (body_end_) return 0;
    cv_.wait(lock);
  }
}

bool BatchChannel::give_body(std::string_view bytes, bool last) {
  std::lock_guard lock(mutex_);
  if (body_read_ > 0 && body_read_ >= body_.size() / 2) {  // what was read makes room
    body_.erase(0, body_read_);
    body_read_ = 0;
  }
  body_.append(bytes);
  body_end_ = last;
  cv_.notify_all();
  if (last) return false;
  paused_ = body_.size() - body_read_ >= most_unread_;
  return !paused_;
}

void BatchChannel::begin(std::string_view content_type) {
  std::unique_lock lock(mutex_);
  work_.begin = true;
  work_.content_type = content_type;
  wake(lock);
}

void BatchChannel::refuse(unsigned status, std::string message) {
  std::unique_lock lock(mutex_);
  work_.refused = true;
  work_.status = status;
  work_.message = std::move(message);
  wake(lock);
}

bool BatchChannel::send(std::string_view bytes) {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return failed_ || work_.unsent.size() + in_flight_ < most_unsent_; });
  if (failed_) return false;
  work_.unsent.append(bytes);
  wake(lock);
  return true;
}

void BatchChannel::finish(bool ok) {
  std::unique_lock lock(mutex_);
  work_.finished = true;
  work_.ok = ok;
  wake(lock);
}

BatchChannel::Work BatchChannel::take_work() {
  std::lock_guard lock(mutex_);
  Work w = std::move(work_);
  work_ = Work{};
  in_flight_ += w.unsent.size();
  return w;
}

void BatchChannel::sent(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  in_flight_ -= std::min(bytes, in_flight_);
  cv_.notify_all();
}

void BatchChannel::fail() {
  std::function<void()> dropped;  // let go of outside the lock
  std::lock_guard lock(mutex_);
  failed_ = true;
  dropped.swap(wake_);
  cv_.notify_all();
}

}  // namespace kvpay::serve
