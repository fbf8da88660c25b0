// Threads made once and kept for the service's life, which run the tasks
// given to them in turn: one is made when a task finds none free, up to
// most, and never ended before the service ends. So however many batches
// come and go, the threads (and the memory the allocator keeps for each)
// stay as many as the first busy moment made.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kvpay::serve {

class TaskThreads {
 public:
  explicit TaskThreads(std::size_t most) : most_(most < 1 ? 1 : most) {}
  // Runs the tasks still queued, then joins the threads.
  ~TaskThreads();
  TaskThreads(const TaskThreads&) = delete;
  TaskThreads& operator=(const TaskThreads&) = delete;

  // Queues task for the next free thread. Throws std::system_error when no
  // thread runs and none can be made.
  void run(std::function<void()> task);
  std::size_t most() const { return most_; }

 private:
  void work();

  const std::size_t most_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  std::size_t idle_ = 0;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kvpay::serve
