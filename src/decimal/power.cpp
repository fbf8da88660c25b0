// TEMPORARY placeholder so the tree builds; replaced by the exact power.
#include "decimal/power.h"

namespace kvpay::detail {

Scaled power(Scaled base, Scaled) { return base; }

}  // namespace kvpay::detail
