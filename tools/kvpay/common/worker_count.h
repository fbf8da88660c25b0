// How many worker threads a run uses.
#pragma once

#include <sched.h>

#include <cstddef>
#include <thread>

namespace kvpay::cli {

// Worker threads for a --jobs value: as asked, or for 0 one per core that
// the process may run on (taskset, a container's CPU set), since more would
// only take turns on those cores.
inline std::size_t worker_count(std::size_t asked) {
  if (asked > 0) return asked;
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    return static_cast<std::size_t>(CPU_COUNT(&allowed));
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

}  // namespace kvpay::cli
