/*
 * Tracks what connections on different I/O threads have in common: open sessions, batches that
 * hold a slot, and pricings under way, all guarded by mutex_. Both maps keep weak pointers under
 * raw keys, so being registered keeps nothing alive. Sessions are closed or stopped by posting to
 * their own executor, where their phase may be read. At shutdown stop() comes first, and
 * end_batches() last, once the I/O threads are joined.
 */
#include "serve/server_context.h"

#include <boost/asio/post.hpp>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "output/output_sink.h"
#include "pipeline/ordered_pool.h"
#include "serve/session.h"

namespace kvpay::serve {
namespace {

// The memory a batch's blocks held, free in the allocator's arenas of the
// threads that freed it, is given back to the system, so that the service
// shrinks again after its batches rather than keeping the most that any
// moment needed in each arena.
void give_back_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

std::string chosen_spool_dir(const ServeOptions& options) {
  if (!options.spool_dir.empty()) return options.spool_dir;
  const char* tmpdir = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as unset.
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

}  // namespace

ServerContext::ServerContext(const ServeOptions& options)
    : options(options),
      spool_dir(chosen_spool_dir(options)),
      batch_workers(cli::worker_count(options.batch_jobs)),
      batch_threads(options.max_batches) {}

void ServerContext::opened(Session* s, std::weak_ptr<Session> w) {
  std::lock_guard lock(mutex_);
  sessions_.emplace(s, std::move(w));
}

void ServerContext::closed(Session* s) {
  {
    std::lock_guard lock(mutex_);
    sessions_.erase(s);
  }
  // Called with mutex_ released, since the server's callback asks for open_connections(), which
  // locks it again.
  if (closed_) closed_();
}

bool ServerContext::close_an_idle_connection() {
  std::shared_ptr<Session> longest;
  std::chrono::steady_clock::time_point since{};
  {
    std::lock_guard lock(mutex_);
    for (auto& [s, weak] : sessions_) {
      const auto idle = s->idle_since();
      // The smallest start time wins: of waits begun at 5 s and 3 s, the second replaces the
      // first.
      if (!idle || (longest && *idle >= since)) continue;
      if (auto session = weak.lock()) {
        longest = std::move(session);
        since = *idle;
      }
    }
  }
  if (!longest) return false;
  boost::asio::post(longest->executor(), [longest] { longest->close_for_room(); });
  return true;
}

std::size_t ServerContext::open_connections() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

bool ServerContext::start_batch(const std::shared_ptr<BatchChannel>& channel) {
  std::lock_guard lock(mutex_);
  // With max_batches at 16, the seventeenth is turned away.
  if (batches_.size() >= options.max_batches || stopping()) return false;
  batches_.emplace(channel.get(), channel);
  return true;
}

void ServerContext::batch_ended(BatchChannel* channel) {
  std::lock_guard lock(mutex_);
  batches_.erase(channel);
}

void ServerContext::pricing_begun() {
  std::lock_guard lock(mutex_);
  ++pricing_;
}

void ServerContext::pricing_ended() {
  {
    std::lock_guard lock(mutex_);
    --pricing_;
    // Notified under the lock, so that end_batches() cannot return while the condition variable is
    // still in use here.
    pricing_cv_.notify_all();
  }
  give_back_free_memory();
}

void ServerContext::stop() {
  // Set before the sessions are gathered: one that registers later sees it on coming to wait for a
  // request, and closes itself.
  stopping_.store(true, std::memory_order_release);
  std::vector<std::shared_ptr<Session>> open;
  {
    std::lock_guard lock(mutex_);
    for (auto& [s, weak] : sessions_)
      if (auto session = weak.lock()) open.push_back(std::move(session));
  }
  for (auto& session : open)
    boost::asio::post(session->executor(), [session] { session->stop_if_idle(); });
}

void ServerContext::end_batches() {
  std::vector<std::shared_ptr<BatchChannel>> running;
  {
    std::lock_guard lock(mutex_);
    for (auto& [c, weak] : batches_)
      if (auto channel = weak.lock()) running.push_back(std::move(channel));
  }
  // Outside the lock, because fail() may drop a session's last reference, and its destructor locks
  // mutex_ through closed().
  for (auto& channel : running) channel->fail();
  running.clear();
  std::unique_lock lock(mutex_);
  pricing_cv_.wait(lock, [&] { return pricing_ == 0; });
}

std::size_t ServerContext::batches_running() const {
  std::lock_guard lock(mutex_);
  return batches_.size();
}

void ServerContext::request_ended(const RequestRecord& record) {
  // Needs an earlier request_begun(), or the unsigned count would wrap; Session pairs the two with
  // in_request_.
  in_flight_.fetch_sub(1, std::memory_order_relaxed);
  metrics.count_request(record.path, record.status, record.took, record.bytes_in, record.bytes);
  if (options.access_log) cli::to_stderr(access_line(record, std::chrono::system_clock::now()));
}

}  // namespace kvpay::serve
