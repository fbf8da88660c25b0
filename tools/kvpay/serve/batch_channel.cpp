#include "serve/batch_channel.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kvpay::serve {

void BatchChannel::wake(std::unique_lock<std::mutex>& lock) {
  if (wake_posted_ || !wake_) return;
  wake_posted_ = true;
  std::function<void()> wake = wake_;
  lock.unlock();
  wake();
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
    ++body_waiters_;
    body_cv_.wait(lock);
    --body_waiters_;
  }
}

bool BatchChannel::give_body(std::string_view bytes, bool last, bool more_soon) {
  std::lock_guard lock(mutex_);
  if (body_read_ > 0 && body_read_ >= body_.size() / 2) {  // what was read makes room
    body_.erase(0, body_read_);
    body_read_ = 0;
  }
  body_.append(bytes);
  body_end_ = last;
  const std::size_t unread = body_.size() - body_read_;
  paused_ = !last && unread >= most_unread_;
  if (body_waiters_ > 0 && (last || paused_ || !more_soon || unread >= most_unread_ / 4))
    body_cv_.notify_one();
  return !last && !paused_;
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

std::size_t rows_within(std::span<const std::size_t> row_ends, std::size_t bytes) {
  return static_cast<std::size_t>(std::upper_bound(row_ends.begin(), row_ends.end(), bytes) -
                                  row_ends.begin());
}

bool BatchChannel::send(std::string_view bytes, std::span<const std::size_t> row_ends) {
  std::unique_lock lock(mutex_);
  ++room_waiters_;
  room_cv_.wait(lock, [&] { return failed_ || work_.unsent.size() + in_flight_ < most_unsent_; });
  --room_waiters_;
  if (failed_) return false;
  if (writer_) {
    // Sends come one at a time (from the thread that delivers the answer
    // in order, then finish), and the writer is never replaced once set:
    // it is written through outside the lock.
    SocketWriter& writer = *writer_;
    lock.unlock();
    const bool written = writer.write(bytes);
    lock.lock();
    written_.bytes += writer.taken();
    written_.rows += rows_within(row_ends, writer.taken());
    if (!written) {
      // The connection closes at once rather than wait on the body.
      work_.write_failed = true;
      work_.write_timed_out = writer.timed_out();
      wake(lock);
    }
    return written;
  }
  for (const std::size_t end : row_ends) work_.unsent_row_ends.push_back(work_.unsent.size() + end);
  work_.unsent.append(bytes);
  wake(lock);
  return true;
}

bool BatchChannel::write_directly(std::unique_ptr<SocketWriter>& writer) {
  std::lock_guard lock(mutex_);
  if (failed_ || work_.finished || !work_.unsent.empty() || in_flight_ > 0) return false;
  writer_ = std::move(writer);
  return true;
}

void BatchChannel::finish(bool ok) {
  std::unique_lock lock(mutex_);
  if (writer_) writer_->close();  // no more writes: the connection has its socket alone
  work_.finished = true;
  work_.ok = ok;
  wake(lock);
}

BatchChannel::Work BatchChannel::take_work() {
  std::lock_guard lock(mutex_);
  wake_posted_ = false;
  Work w = std::move(work_);
  work_ = Work{};
  work_.unsent.swap(spare_);
  in_flight_ += w.unsent.size();
  return w;
}

BatchChannel::Written BatchChannel::take_written() {
  std::lock_guard lock(mutex_);
  return std::exchange(written_, Written{});
}

void BatchChannel::when_pricer_ends(std::function<void(Written)> done) {
  std::unique_lock lock(mutex_);
  if (!pricer_ended_) {
    on_pricer_end_ = std::move(done);
    return;
  }
  const Written written = std::exchange(written_, Written{});
  lock.unlock();
  done(written);
}

void BatchChannel::pricer_ended() {
  std::unique_lock lock(mutex_);
  pricer_ended_ = true;
  if (!on_pricer_end_) return;  // the connection takes what was written itself
  std::function<void(Written)> done = std::move(on_pricer_end_);
  const Written written = std::exchange(written_, Written{});
  lock.unlock();
  done(written);
}

void BatchChannel::sent(std::string& buffer) {
  std::lock_guard lock(mutex_);
  in_flight_ -= std::min(buffer.size(), in_flight_);
  buffer.clear();
  if (buffer.capacity() > spare_.capacity()) buffer.swap(spare_);
  if (room_waiters_ > 0) room_cv_.notify_all();
}

void BatchChannel::cut() {
  fail();
  // The writer's descriptor is closed only under the lock (finish()).
  std::lock_guard lock(mutex_);
  if (writer_) writer_->shut_down();
}

void BatchChannel::fail() {
  std::function<void()> dropped;  // let go of outside the lock
  std::lock_guard lock(mutex_);
  failed_ = true;
  dropped.swap(wake_);
  body_cv_.notify_all();
  room_cv_.notify_all();
}

}  // namespace kvpay::serve
