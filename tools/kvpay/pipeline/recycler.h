// Objects handed back after use and handed out again, so that buffers keep
// their storage from batch to batch instead of being allocated, grown and
// freed for each one (page faults and copies on every batch, and on the
// reading thread, which no other thread can relieve). Safe to use from any
// thread; holds at most a fixed number of objects.
#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace kvpay::cli {

template <class T>
class Recycler {
 public:
  explicit Recycler(std::size_t most) : most_(most) {}

  // An object handed back earlier, or a new one.
  T take() {
    std::lock_guard lock(mutex_);
    if (kept_.empty()) return T{};
    T out = std::move(kept_.back());
    kept_.pop_back();
    return out;
  }

  // Keeps item for a later take(), unless enough are kept already.
  void give(T&& item) {
    std::lock_guard lock(mutex_);
    if (kept_.size() < most_) kept_.push_back(std::move(item));
  }

 private:
  const std::size_t most_;
  std::mutex mutex_;
  std::vector<T> kept_;
};

}  // namespace kvpay::cli
