/*
 * Carries a request's body to the pricing thread and the answer back, with one mutex over all
 * shared state. read blocks until give_body brings bytes or the end, or fail is called. In the
 * other direction begin, refuse and finish set flags in work_, send puts bytes in spool_, and wake
 * tells the connection, which collects them with take_work and take_answer.
 */
#include "serve/batch_channel.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kvpay::serve {

// Gives up the lock before the callback runs, so a caller must be done with the shared fields by
// then. The callback is copied first because fail may empty wake_ once the lock is gone.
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
    // Looked at only when the buffer is empty, so bytes that arrived together with the end are
    // still read.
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
  // With most_unread_ at 100, reading stops at 100 unread bytes, and read asks for more once 50 or
  // fewer are left.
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
  // Ends {10, 20, 30} and 20 bytes give 2: a row ending exactly at the count is whole.
  return static_cast<std::size_t>(std::upper_bound(row_ends.begin(), row_ends.end(), bytes) -
                                  row_ends.begin());
}

bool BatchChannel::open_spool(const std::string& dir, std::string& error) {
  std::lock_guard lock(mutex_);
  return spool_.open(dir, error);
}

bool BatchChannel::send(std::string_view bytes, std::span<const std::size_t> row_ends) {
  std::unique_lock lock(mutex_);
  if (failed_) return false;
  std::string error;
  const AnswerSpool::Put put = spool_.put(bytes, row_ends, error, &lock);
  if (failed_) return false;  // while the lock was let go of
  if (put != AnswerSpool::Put::ok) {
    work_.overflow = true;
    work_.message = put == AnswerSpool::Put::full
                        ? "the answer outgrew the room it may wait in (see --max-spool) "
                          "while the client did not read it"
                        : error;
  }
  wake(lock);
  return put == AnswerSpool::Put::ok;
}

void BatchChannel::finish(bool ok) {
  std::unique_lock lock(mutex_);
  work_.finished = true;
  work_.ok = ok;
  wake(lock);
}

BatchChannel::Work BatchChannel::take_work() {
  std::lock_guard lock(mutex_);
  // Cleared under the same lock that empties work_, so whatever is recorded later posts a new
  // hand-over.
  wake_posted_ = false;
  return std::exchange(work_, Work{});
}

bool BatchChannel::take_answer(std::string& out, std::vector<std::size_t>& row_ends,
                               std::size_t most, std::string& error) {
  std::unique_lock lock(mutex_);
  return spool_.take(out, row_ends, most, error, &lock);
}

bool BatchChannel::answer_waiting() {
  std::lock_guard lock(mutex_);
  return !spool_.empty();
}

void BatchChannel::fail() {
  std::function<void()> dropped;  // let go of outside the lock
  std::lock_guard lock(mutex_);
  failed_ = true;
  // From here wake finds no callback and returns early.
  dropped.swap(wake_);
  body_cv_.notify_all();
}

}  // namespace kvpay::serve
