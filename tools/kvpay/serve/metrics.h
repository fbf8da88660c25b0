// The service's counters, shown at GET /metrics in the Prometheus text
// format: requests by route and status, their durations, claims priced by
// return code, batches running, body bytes in and out, the bytes of batch
// answers waiting in spool files. Counting is a relaxed atomic add each,
// no lock: any thread counts at any time, and a scrape reads each counter
// once.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/return_codes.h"
#include "output/tally.h"

namespace kvpay::serve {

class Metrics {
 public:
  // One request ended: its path (without the query), status (0: none
  // begun), duration and body bytes each way.
  void count_request(std::string_view path, unsigned status,
                     std::chrono::steady_clock::duration took, std::size_t bytes_in,
                     std::size_t bytes_out);
  // One claim (or point of a sweep) priced with this ReturnCode; the rows
  // of a block of a batch.
  void count_claim(std::string_view return_code);
  void count_claims(const cli::Tally& tally);
  // The bytes of batch answers waiting in spool files now, which each
  // spool adds to and takes from.
  std::atomic<std::uint64_t>& spooled() { return spooled_; }

  // The text of all counters; batches_running is read by the caller.
  std::string text(std::size_t batches_running) const;

  // The routes counted apart; any other path counts as "other".
  static constexpr std::array<std::string_view, 10> kRoutes = {
      "/v1/price",   "/v1/explain", "/v1/sweep",     "/v1/columns", "/v1/codes",
      "/v1/version", "/healthz",    "/openapi.json", "/metrics",    "other"};
  // Upper bounds of the duration buckets, in microseconds.
  static constexpr std::array<std::uint64_t, 14> kBucketMicros = {
      100,   250,   500,    1000,   2500,    5000,    10000,
      25000, 50000, 100000, 250000, 1000000, 5000000, 30000000};

 private:
  // Statuses 100 to 599 by their number less 100, and slot 500 for none.
  static constexpr std::size_t kStatuses = 501;
  using Counter = std::atomic<std::uint64_t>;

  std::array<std::array<Counter, kStatuses>, kRoutes.size()> requests_{};
  std::array<Counter, kBucketMicros.size() + 1> buckets_{};  // the last: above every bound
  Counter duration_micros_{0};
  std::array<Counter, cli::kTwoDigitCodes> claims_{};
  Counter claims_unread_{0};  // rows of a batch that could not be read
  Counter claims_other_{0};   // a ReturnCode that is not two digits
  Counter bytes_in_{0}, bytes_out_{0};
  Counter spooled_{0};
};

}  // namespace kvpay::serve
