// Runs jobs on worker threads and hands their results to one consumer in
// the order the jobs were submitted. At most a fixed number of jobs are in
// flight (submitted, not yet delivered), so memory stays bounded however many
// jobs there are. With one thread everything runs on the caller's thread.
//
// The results are delivered by the workers themselves: the one that finishes
// the next result in order delivers it, and every result after it that is
// done, while the others go on with their jobs; one worker at a time does
// so. No thread besides the workers and the submitter competes for the
// cores, so a worker is not put off its core in the middle of the result
// every later one waits for. A submitter that finds the window full sleeps
// until a quarter of it is free, so that it is woken once for several jobs.
//
// A job with a member `sequence` is given its place among the jobs
// submitted (0, 1, 2, ...) there, for work that needs to know it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/worker_count.h"

namespace kvpay::cli {

template <class Job, class Result>
class OrderedPool {
 public:
  // work(worker, job, result): worker is 0..threads-1, for per-thread state.
  using Work = std::function<void(std::size_t, Job&, Result&)>;
  // deliver(result): returns false to stop (later results are dropped).
  using Deliver = std::function<bool(Result&)>;

  OrderedPool(std::size_t threads, Work work, Deliver deliver)
      : threads_(threads < 1 ? 1 : threads),
        window_(2 * threads_ + 2),
        refill_(window_ / 4),
        work_(std::move(work)),
        deliver_(std::move(deliver)) {
    if (threads_ == 1) return;
    for (std::size_t i = 0; i < threads_; ++i) workers_.emplace_back([this, i] { work_loop(i); });
  }

  ~OrderedPool() {
    try {
      finish();
    } catch (...) {
    }
  }

  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  // Queues a job, waiting while the window is full. Returns false once the
  // consumer has stopped. Called from one thread.
  bool submit(Job job) {
    if (threads_ == 1) {
      if (stopped_) return false;
      number(job, submitted_++);
      Result result;
      work_(0, job, result);
      stopped_ = !deliver_(result);
      return !stopped_;
    }
    std::unique_lock lock(mutex_);
    if (submitted_ - delivered_ >= window_ && !stopped_) {
      // Waits until a quarter of the window is free, then fills it at once:
      // one wake-up for several jobs instead of one for each.
      submitter_waiting_ = true;
      space_cv_.wait(lock, [&] { return submitter_may_go(); });
      submitter_waiting_ = false;
    }
    if (stopped_) return false;
    number(job, submitted_);
    jobs_.emplace_back(submitted_++, std::move(job));
    job_cv_.notify_one();
    return true;
  }

  // Waits until every submitted job is delivered (or dropped after a stop),
  // and rethrows the first exception a job threw.
  void finish() {
    if (threads_ > 1 && !finished_) {
      {
        std::lock_guard lock(mutex_);
        closing_ = true;
      }
      job_cv_.notify_all();
      for (std::thread& t : workers_) t.join();
      finished_ = true;
    }
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  static void number(Job& job, std::size_t sequence) {
    if constexpr (requires { job.sequence = sequence; }) job.sequence = sequence;
  }

  void work_loop(std::size_t worker) {
    for (;;) {
      std::pair<std::size_t, Job> job;
      {
        std::unique_lock lock(mutex_);
        job_cv_.wait(lock, [&] { return !jobs_.empty() || closing_; });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      Result result;
      std::exception_ptr failure;
      try {
        work_(worker, job.second, result);
      } catch (...) {
        failure = std::current_exception();
      }
      std::unique_lock lock(mutex_);
      if (failure) fail_locked(failure);
      done_.emplace(job.first, std::move(result));
      if (!delivering_) deliver_locked(lock);
    }
  }

  // With the lock held and no other thread delivering: delivers, in order,
  // every result that is done from the next one on. The lock is let go
  // while the consumer runs.
  void deliver_locked(std::unique_lock<std::mutex>& lock) {
    delivering_ = true;
    for (auto it = done_.find(delivered_); it != done_.end(); it = done_.find(delivered_)) {
      Result result = std::move(it->second);
      done_.erase(it);
      const bool stopped = stopped_;
      lock.unlock();
      bool go_on = false;
      std::exception_ptr failure;
      if (!stopped) {
        try {
          go_on = deliver_(result);
        } catch (...) {
          failure = std::current_exception();
        }
      }
      lock.lock();
      if (failure) fail_locked(failure);
      if (!go_on) stopped_ = true;
      ++delivered_;
      if (submitter_waiting_ && submitter_may_go()) space_cv_.notify_one();
    }
    delivering_ = false;
  }

  // With the lock held: whether a waiting submitter goes on, when a quarter
  // of the window (at least one job) is free or the pool has stopped. The
  // submitter waits for this and a delivery wakes it by this, so the two
  // cannot disagree.
  bool submitter_may_go() const {
    return window_ - (submitted_ - delivered_) >= refill_ || stopped_;
  }

  // With the lock held: the first exception of a job or of the consumer
  // stops the pool and is thrown again by finish.
  void fail_locked(std::exception_ptr failure) {
    if (!failure_) failure_ = failure;
    stopped_ = true;
    space_cv_.notify_all();
  }

  const std::size_t threads_;
  const std::size_t window_;
  const std::size_t refill_;  // free places that wake a waiting submitter
  Work work_;
  Deliver deliver_;

  std::mutex mutex_;
  std::condition_variable job_cv_, space_cv_;
  std::deque<std::pair<std::size_t, Job>> jobs_;
  std::map<std::size_t, Result> done_;
  std::size_t submitted_ = 0;
  std::size_t delivered_ = 0;
  bool closing_ = false;
  bool delivering_ = false;  // a worker is delivering results
  bool submitter_waiting_ = false;
  bool stopped_ = false;
  bool finished_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> workers_;
};

}  // namespace kvpay::cli
