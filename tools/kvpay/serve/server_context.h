// What the connections of one server share: the options, the count of open
// connections and of batches in progress, the threads that price batches,
// and shutdown.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "serve/access_log.h"
#include "serve/batch_channel.h"
#include "serve/host_check.h"
#include "serve/metrics.h"
#include "serve/request_id.h"
#include "serve/serve_options.h"
#include "serve/task_threads.h"
#include "serve/tokens.h"

namespace boost::asio::ssl {
class context;
}

namespace kvpay::serve {

class Session;

class ServerContext {
 public:
  explicit ServerContext(const ServeOptions& options);
  const ServeOptions options;
  // Where batches' answers wait on disk: --spool-dir, else $TMPDIR, else /tmp.
  const std::string spool_dir;
  // The Host names requests may give; set once the address is bound,
  // before the first connection is accepted.
  HostCheck hosts;
  // The bearer tokens requests must bring, when --token-file is given.
  TokenCheck tokens;
  Metrics metrics;
  // Connections speak TLS with these settings; plain TCP when null. Set
  // before the first connection is accepted.
  boost::asio::ssl::context* tls = nullptr;
  std::size_t batches_running() const;
  // Made once for all batches: the workers that price their blocks
  // (--batch-jobs), and a thread for each batch in progress, which reads
  // its body and hands on its answer. The batches' threads end first.
  TaskThreads batch_workers;
  TaskThreads batch_threads;
  // The ids of requests that bring none.
  RequestIds request_ids;

  bool stopping() const { return stopping_.load(std::memory_order_acquire); }

  // Connections: registered while open. closed_ is called (on any thread)
  // after each connection closes.
  void opened(Session* s, std::weak_ptr<Session> w);
  void closed(Session* s);
  std::size_t open_connections() const;
  void on_closed(std::function<void()> f) { closed_ = std::move(f); }
  // Closes the connection that has waited longest for a request, to make
  // room for a new one: false when none waits.
  bool close_an_idle_connection();

  // Batches: a slot for a new one, or false when max_batches are in
  // progress; ended() gives the slot back once its pricing is over and its
  // answer sent (or given up).
  bool start_batch(const std::shared_ptr<BatchChannel>& channel);
  void batch_ended(BatchChannel* channel);
  // A batch's pricing, from its start on one of batch_threads to its end.
  void pricing_begun();
  void pricing_ended();

  // Shutdown: no new requests; idle connections close at once.
  void stop();
  // After the grace: every batch still running is cut off; waits for their
  // pricing to end.
  void end_batches();

  // Requests: one begun is counted in flight until it ends, when its
  // access-log line is written (when asked for).
  void request_begun() { in_flight_.fetch_add(1, std::memory_order_relaxed); }
  void request_ended(const RequestRecord& record);
  std::size_t requests_in_flight() const { return in_flight_.load(std::memory_order_relaxed); }
  // The service stops without waiting any longer: requests that end from
  // now on were cut off by it.
  void cut_off() { cut_off_.store(true, std::memory_order_release); }
  bool cutting_off() const { return cut_off_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> stopping_{false};
  std::atomic<bool> cut_off_{false};
  std::atomic<std::size_t> in_flight_{0};
  mutable std::mutex mutex_;
  std::condition_variable pricing_cv_;
  std::size_t pricing_ = 0;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
  std::unordered_map<BatchChannel*, std::weak_ptr<BatchChannel>> batches_;
  std::function<void()> closed_;
};

}  // namespace kvpay::serve
