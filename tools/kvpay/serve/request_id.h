// The id of a request, which its answer and its access-log line carry so
// that a client's record and the service's can be matched: the client's
// own X-Request-Id when it is sane, else one made here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvpay::serve {

// The longest id taken from a request.
constexpr std::size_t kMostRequestIdBytes = 128;

// An id as a request may give it: 1 to kMostRequestIdBytes characters of
// an HTTP token (letters, digits and !#$%&'*+-.^_`|~), so that it goes
// into a header and a log line as it is.
bool sane_request_id(std::string_view id);

// Makes ids unique to this run of the service: a random prefix chosen at
// start and a counter (a relaxed atomic: any thread may ask).
class RequestIds {
 public:
  RequestIds();
  std::string next();

 private:
  std::string prefix_;
  std::atomic<std::uint64_t> count_{0};
};

}  // namespace kvpay::serve
