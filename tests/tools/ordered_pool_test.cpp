// The parallel pipeline hands results over in submission order, however the
// workers finish, and stops cleanly.
#include "pipeline/ordered_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "fewer_cores.h"

namespace kvpay::cli {
namespace {

using Pool = OrderedPool<int, int>;

// The default is one worker for each core the process may run on (as
// taskset or a container's CPU set allows), not for each core the machine
// has: more would take turns on the same cores.
TEST(WorkerCount, IsOnePerCoreThisThreadMayRunOn) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(worker_count(0), static_cast<std::size_t>(CPU_COUNT(&allowed)));
  const cpu_set_t fewer = first_cores(allowed, 2);
  ASSERT_EQ(sched_setaffinity(0, sizeof fewer, &fewer), 0);
  const std::size_t on_fewer = worker_count(0);
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(on_fewer, static_cast<std::size_t>(CPU_COUNT(&fewer)));
  EXPECT_EQ(worker_count(7), 7u);
}

// Later jobs finish sooner, so out-of-order completion is the rule.
void slow_square(std::size_t, int& job, int& result) {
  // Job 0 sleeps 1000 microseconds and job 49 only 20; job 50 starts again at 1000.
  std::this_thread::sleep_for(std::chrono::microseconds((50 - job % 50) * 20));
  result = job * job;
}

TEST(OrderedPool, DeliversInSubmissionOrderForAnyThreadCount) {
  for (std::size_t threads : {1, 2, 8}) {
    std::vector<int> delivered;
    Pool pool(threads, slow_square, [&](int& r) {
      delivered.push_back(r);
      return true;
    });
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(pool.submit(i));
    pool.finish();
    ASSERT_EQ(delivered.size(), 300u) << threads;
    for (int i = 0; i < 300; ++i) EXPECT_EQ(delivered[static_cast<std::size_t>(i)], i * i);
  }
}

// The workers deliver the results: never two at once, whichever finishes.
TEST(OrderedPool, DeliversOneResultAtATime) {
  std::atomic<int> delivering{0}, overlaps{0};
  int delivered = 0;
  Pool pool(8, slow_square, [&](int& r) {
    if (delivering.fetch_add(1) != 0) ++overlaps;
    std::this_thread::sleep_for(std::chrono::microseconds(r % 3 * 50));
    ++delivered;
    delivering.fetch_sub(1);
    return true;
  });
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(pool.submit(i));
  pool.finish();
  EXPECT_EQ(delivered, 500);
  EXPECT_EQ(overlaps.load(), 0);
}

TEST(OrderedPool, KeepsAtMostAWindowOfJobsInFlight) {
  std::atomic<int> submitted{0}, delivered{0}, worst{0};
  Pool pool(
      4, [&](std::size_t, int& job, int& result) { result = job; },
      [&](int&) {
        // The slow consumer lets submission run ahead. Without a bound on the window, the
        // difference measured below could grow towards 200. The count goes up after the sleep, so
        // a result still held here counts as in flight.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++delivered;
        return true;
      });
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(pool.submit(i));
    ++submitted;
    worst = std::max(worst.load(), submitted - delivered);
  }
  pool.finish();
  EXPECT_LE(worst.load(), 2 * 4 + 2 + 1);
}

TEST(OrderedPool, StopsWhenTheConsumerStops) {
  for (std::size_t threads : {1, 4}) {
    int delivered = 0;
    // The tenth result returns false, and no other may be delivered after it, even if workers have
    // already finished more.
    Pool pool(threads, slow_square, [&](int&) { return ++delivered < 10; });
    int accepted = 0;
    // The loop ends early only if submit returns false, so fewer than 1000 accepted jobs shows
    // that the stop reached the submitter.
    for (int i = 0; i < 1000 && pool.submit(i); ++i) ++accepted;
    pool.finish();
    EXPECT_EQ(delivered, 10) << threads;
    EXPECT_LT(accepted, 1000) << threads;
  }
}

TEST(OrderedPool, PassesOnWhatAJobOrTheConsumerThrows) {
  for (bool consumer : {false, true})
    for (std::size_t threads : {1, 4}) {
      Pool pool(
          threads,
          [consumer](std::size_t, int& job, int& result) {
            result = job;
            if (!consumer && job == 5) throw std::runtime_error("job 5");
          },
          [consumer](int& result) {
            if (consumer && result == 5) throw std::runtime_error("result 5");
            return true;
          });
      EXPECT_THROW(
          {
            for (int i = 0; i < 100 && pool.submit(i); ++i) {
            }
            pool.finish();
          },
          std::runtime_error)
          << threads << (consumer ? " consumer" : " job");
    }
}

}  // namespace
}  // namespace kvpay::cli
