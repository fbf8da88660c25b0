// zstd's worker threads fit the cores the process may run on.
#include "output/compressor.h"

#include <gtest/gtest.h>
#include <sched.h>

#include "fewer_cores.h"

namespace kvpay::cli {
namespace {

// Under an affinity of two cores (taskset, a container's CPU set) zstd is
// given two workers, not one per core of the machine.
TEST(ZstdWorkerCount, FollowsTheCoresThisThreadMayRunOn) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const cpu_set_t fewer = first_cores(allowed, 2);
  ASSERT_EQ(sched_setaffinity(0, sizeof fewer, &fewer), 0);
  const std::size_t on_fewer = zstd_worker_count();
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(on_fewer, static_cast<std::size_t>(CPU_COUNT(&fewer)));
  EXPECT_EQ(zstd_worker_count(), static_cast<std::size_t>(CPU_COUNT(&allowed)));
}

}  // namespace
}  // namespace kvpay::cli
