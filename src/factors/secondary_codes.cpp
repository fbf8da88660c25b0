// TEMPORARY placeholder so the tree builds; replaced by the real category
// procedure.
#include "factors/secondary_codes.h"

#include <cstring>

namespace kvpay::detail {

SecondaryResult secondary_code_step(const char* codes) {
  SecondaryResult r{};
  r.combined_factor = 10000;
  std::memcpy(r.normalised.data(), codes, r.normalised.size());
  return r;
}

unsigned category_factor(int) { return 100; }

}  // namespace kvpay::detail
