// The entry points: KVPAY042 for hosts that pass six record addresses, and
// kvpay::price for C++ callers, over one implementation.
#include <exception>

#include "control/driver.h"
#include "kvpay/kvpay.h"
#include "kvpay/kvpay.hpp"

namespace kvpay {

Observer::~Observer() = default;

namespace {

// Flattened: every step and field access is compiled into this one
// function, so that each access works with its field's constant width and
// decimals instead of a general loop.
template <class Trace>
[[gnu::flatten]] int run(const void* claim, void* result, void* payment, const void* provider,
                         const void* wage_index, Trace& trace) {
  if (!claim || !result || !payment || !provider || !wage_index) return -1;
  // Default-initialised, so the work copies are not cleared first: the
  // driver fills them before any read (the result copy from the host's
  // record, the payment copy in rate_setup), and a rejected call never
  // reads them.
  detail::Call call;
  call.claim = static_cast<const char*>(claim);
  call.provider = static_cast<const char*>(provider);
  call.wage_index = static_cast<const char*>(wage_index);
  call.host_result = static_cast<char*>(result);
  call.host_payment = static_cast<char*>(payment);
  detail::run_call(call, trace);
  return 0;
}

}  // namespace

int price(const void* claim, void* result, void* payment, const void* provider,
          const void* wage_index, Observer* observer) {
  if (observer == nullptr) {
    detail::NoTrace none;
    return run(claim, result, payment, provider, wage_index, none);
  }
  detail::ObserverTrace trace{*observer};
  return run(claim, result, payment, provider, wage_index, trace);
}

}  // namespace kvpay

extern "C" int KVPAY042(void* claim, void* result, void* payment, void* /*reserved*/,
                        void* provider, void* wage_index) {
  kvpay::detail::NoTrace none;
  return kvpay::run(claim, result, payment, provider, wage_index, none);
}
