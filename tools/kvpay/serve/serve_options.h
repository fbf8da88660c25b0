// The options of `kvpay serve`, with their documented defaults.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvpay::serve {

struct ServeOptions {
  std::string listen = "127.0.0.1:8042";     // HOST:PORT; port 0 takes a free port
  std::size_t threads = 0;                   // connection threads; 0: one per core
  std::size_t batch_jobs = 0;                // pricing threads all batches share; 0: one per core
  std::size_t max_batches = 16;              // batches priced at once; more get 503
  std::size_t max_connections = 1024;        // more wait in the kernel's backlog
  std::size_t max_claim_bytes = 64 * 1024;   // body of one claim
  std::size_t max_header_bytes = 16 * 1024;  // request line and header fields
  std::chrono::seconds request_timeout{10};  // head, and one claim's body, must arrive within
  std::chrono::seconds idle_timeout{30};     // keep-alive wait; a batch's reads and all writes
  std::chrono::seconds grace{10};            // for requests in flight at SIGTERM or SIGINT
  std::string spool_dir;                     // a batch answer's overflow; empty: $TMPDIR, else /tmp
  std::uint64_t max_spool = std::uint64_t{4} << 30;  // of one batch's answer, waiting on disk
  std::uint64_t min_body_rate = 64 * 1024;           // bytes a second of a batch's body; 0: none
  std::chrono::seconds min_body_rate_window{10};     // over which the rate is averaged
  bool access_log = false;
  std::string allow_origin;              // CORS for this origin only; none when empty
  std::vector<std::string> allow_hosts;  // Host names admitted besides the loopback names
  std::string token_file;                // bearer tokens, one a line; none asked for when empty
  std::string tls_cert, tls_key;         // PEM files; both given: TLS only, else plain HTTP
};

}  // namespace kvpay::serve
