/*
 * Runs queued tasks on threads that are started on demand and then reused. One mutex guards the
 * queue, the idle count and the ending flag, and tasks themselves run with it released.
 */
#include "serve/task_threads.h"

#include <system_error>
#include <utility>

namespace kvpay::serve {

TaskThreads::~TaskThreads() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  cv_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void TaskThreads::run(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  tasks_.push_back(std::move(task));
  // The queue already counts this task: with one idle thread and an earlier task still waiting, 1
  // < 2, so another thread is started.
  if (idle_ >= tasks_.size() || threads_.size() >= most_) {
    lock.unlock();
    cv_.notify_one();
    return;
  }
  try {
    threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    if (!threads_.empty()) return;  // one of those running takes it in turn
    tasks_.pop_back();
    throw;
  }
}

void TaskThreads::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    cv_.wait(lock, [&] { return !tasks_.empty() || ending_; });
    --idle_;
    // Empty here means ending, since the wait lets nothing else through.
    if (tasks_.empty()) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // what it holds is let go of outside the lock
    lock.lock();
  }
}

}  // namespace kvpay::serve
