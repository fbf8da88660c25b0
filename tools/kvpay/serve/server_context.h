// What the connections of one server share: the options, the count of open
// connections and of batches in progress, and shutdown.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "serve/batch_channel.h"
#include "serve/host_check.h"
#include "serve/serve_options.h"

namespace kvpay::serve {

class Session;

class ServerContext {
 public:
  explicit ServerContext(const ServeOptions& options) : options(options) {}
  const ServeOptions options;
  // The Host names requests may give; set once the address is bound,
  // before the first connection is accepted.
  HostCheck hosts;

  bool stopping() const { return stopping_.load(std::memory_order_acquire); }

  // Connections: registered while open. closed_ is called (on any thread)
  // after each connection closes.
  void opened(Session* s, std::weak_ptr<Session> w);
  void closed(Session* s);
  std::size_t open_connections() const;
  void on_closed(std::function<void()> f) { closed_ = std::move(f); }

  // Batches: a slot for a new one, or false when max_batches are in
  // progress; ended() gives the slot back.
  bool start_batch(const std::shared_ptr<BatchChannel>& channel);
  void batch_ended(BatchChannel* channel);

  // Shutdown: no new requests; idle connections close at once.
  void stop();
  // After the grace: every batch still running is cut off, its writes to
  // the socket too; waits for their threads to end.
  void end_batches();

  // Appends one access-log line for a request, when asked for.
  void log(std::string_view method, std::string_view path, unsigned status, std::size_t bytes,
           std::chrono::steady_clock::duration took) const;

 private:
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable batches_cv_;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
  std::unordered_map<BatchChannel*, std::weak_ptr<BatchChannel>> batches_;
  std::function<void()> closed_;
};

}  // namespace kvpay::serve
