// The batches' threads: every task runs, on no more threads than allowed,
// and the same threads serve later tasks.
#include "serve/task_threads.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace kvpay::serve {
namespace {

// Tasks that each wait until the test lets them go, noting their thread.
struct Tasks {
  std::mutex mutex;
  std::condition_variable cv;
  int running = 0, done = 0;
  bool go = false;
  std::set<std::thread::id> threads;

  void run_on(TaskThreads& pool, int count) {
    for (int i = 0; i < count; ++i)
      pool.run([this] {
        std::unique_lock lock(mutex);
        ++running;
        threads.insert(std::this_thread::get_id());
        cv.notify_all();
        cv.wait(lock, [&] { return go; });
        --running;
        ++done;
        cv.notify_all();
      });
  }
  void wait_until(const std::function<bool()>& ready) {
    std::unique_lock lock(mutex);
    cv.wait(lock, ready);
  }
  void let_go() {
    std::lock_guard lock(mutex);
    go = true;
    cv.notify_all();
  }
};

TEST(TaskThreads, RunsEveryTaskOnAtMostItsThreads) {
  TaskThreads pool(3);
  Tasks tasks;
  tasks.run_on(pool, 3);
  // Three run at once: a thread was made for each.
  tasks.wait_until([&] { return tasks.running == 3; });
  tasks.run_on(pool, 5);  // these wait for a free thread
  tasks.let_go();
  tasks.wait_until([&] { return tasks.done == 8; });
  EXPECT_EQ(tasks.threads.size(), 3U);
}

TEST(TaskThreads, LaterTasksRunOnTheThreadsMadeBefore) {
  TaskThreads pool(2);
  Tasks first;
  first.run_on(pool, 2);
  first.wait_until([&] { return first.running == 2; });
  first.let_go();
  first.wait_until([&] { return first.done == 2; });

  Tasks second;
  second.go = true;
  second.run_on(pool, 10);
  second.wait_until([&] { return second.done == 10; });
  for (const std::thread::id id : second.threads) EXPECT_EQ(first.threads.count(id), 1U);
}

}  // namespace
}  // namespace kvpay::serve
