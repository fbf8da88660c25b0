#include "serve/server_context.h"

#include <boost/asio/post.hpp>

#include "output/output_sink.h"
#include "serve/session.h"

namespace kvpay::serve {

void ServerContext::opened(Session* s, std::weak_ptr<Session> w) {
  std::lock_guard lock(mutex_);
  sessions_.emplace(s, std::move(w));
}

void ServerContext::closed(Session* s) {
  {
    std::lock_guard lock(mutex_);
    sessions_.erase(s);
  }
  if (closed_) closed_();
}

std::size_t ServerContext::open_connections() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

bool ServerContext::start_batch(const std::shared_ptr<BatchChannel>& channel) {
  std::lock_guard lock(mutex_);
  if (batches_.size() >= options.max_batches || stopping()) return false;
  batches_.emplace(channel.get(), channel);
  return true;
}

void ServerContext::batch_ended(BatchChannel* channel) {
  std::lock_guard lock(mutex_);
  batches_.erase(channel);
  batches_cv_.notify_all();
}

void ServerContext::stop() {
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
  for (auto& channel : running) channel->cut();
  running.clear();
  std::unique_lock lock(mutex_);
  batches_cv_.wait(lock, [&] { return batches_.empty(); });
}

std::size_t ServerContext::batches_running() const {
  std::lock_guard lock(mutex_);
  return batches_.size();
}

void ServerContext::request_ended(const RequestRecord& record) {
  in_flight_.fetch_sub(1, std::memory_order_relaxed);
  metrics.count_request(record.path, record.status, record.took, record.bytes_in, record.bytes);
  if (options.access_log) cli::to_stderr(access_line(record, std::chrono::system_clock::now()));
}

}  // namespace kvpay::serve
