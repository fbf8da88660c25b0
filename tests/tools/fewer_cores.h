// The affinity a test narrows its thread to: the first few of the cores it
// may run on now.
#pragma once

#include <sched.h>

namespace kvpay::cli {

inline cpu_set_t first_cores(const cpu_set_t& allowed, int how_many) {
  cpu_set_t fewer;
  CPU_ZERO(&fewer);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < how_many; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &fewer);
      ++taken;
    }
  return fewer;
}

}  // namespace kvpay::cli
