// One connection: requests read one after another (keep-alive), each with
// the limits and deadlines of the options, answered at once, after its
// claim's body, or streamed while its batch is priced. Every handler runs
// on the connection's strand.
#pragma once

#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "serve/access_log.h"
#include "serve/answer.h"
#include "serve/batch_channel.h"
#include "serve/batch_state.h"
#include "serve/body_rate.h"
#include "serve/connection_stream.h"
#include "serve/routes.h"
#include "serve/server_context.h"

namespace kvpay::serve {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace net = boost::asio;

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(net::ip::tcp::socket socket, ServerContext& context);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void start();
  net::any_io_executor executor() { return stream_.get_executor(); }
  // At shutdown: closes the connection if no request is under way.
  void stop_if_idle();
  // Closes the connection at once if it waits for a request, to make room
  // for a new one (else has another that waits closed); idle_since() tells
  // since when it has waited (on any thread), or nullopt if it does not.
  void close_for_room();
  std::optional<std::chrono::steady_clock::time_point> idle_since() const;

 private:
  enum class Phase { handshake, idle, head, body, answer, batch, closing };

  void wait_for_request(std::chrono::seconds patience);
  void read_head();
  void on_head(beast::error_code ec);
  void then_continue(void (Session::*next)());
  // A claim whose Content-Length is over max_claim_bytes.
  bool claim_over_limit() const;
  void read_claim();
  void on_claim(beast::error_code ec);
  // The answer to give instead of pricing the batch, when it cannot be.
  std::optional<Answer> start_pricer();
  // Gives the batch's slot back and lets go of its channel.
  void let_go_of_batch();
  void begin_batch();
  void watch();
  void pump();
  void read_batch_body();
  // The body bytes buffered, parsed into block_: their count.
  std::size_t parse_batch_body(beast::error_code& ec);
  void on_batch_body(beast::error_code ec, std::size_t n);
  void write_batch();
  void write_batch_head();
  void write_batch_bytes();
  // The answer was sent whole (after its last chunk, if chunked).
  void batch_done(beast::error_code ec);
  // end: why, when the batch is cut off rather than answered with status.
  void batch_broken(unsigned status, std::string_view message, RequestEnd end);
  void send(Answer answer);
  void next_request();
  void close();
  // Ends the sending side (after TLS's close_notify), then reads and drops
  // what the peer still sends, for a moment.
  void shut_and_linger();
  void linger();
  // The answer to a read that failed: 408 when its deadline passed, 431 or
  // 413 for a limit, 400 for anything the parser refused; none when the
  // peer went away.
  void read_failed(beast::error_code ec);
  // The answer to a request whose Host is missing, repeated, or not a name
  // of this service; none when its Host is in order.
  template <class Request>
  std::optional<Answer> host_refusal(const Request& request) const;
  // The answer to a request without a token it needs; none when it has one
  // or needs none.
  template <class Request>
  std::optional<Answer> token_refusal(const Request& request) const;
  // GET /metrics: the counters as Prometheus reads them.
  template <class Request>
  Answer metrics_answer(const Request& request) const;
  // The request under way: counted in flight from its head on, and given
  // its access-log line once, when it ends.
  void begin_request();
  void end_request(unsigned status, std::size_t bytes, RequestEnd end);
  RequestRecord record_of(unsigned status, std::size_t bytes, RequestEnd end) const;
  // Ends a request that is still under way as the connection closes.
  void end_unfinished();
  void arm(std::chrono::seconds limit);
  void disarm();
  template <class Fields>
  void add_common_headers(Fields& fields, bool page) const;

  ConnectionStream stream_;
  ServerContext& context_;
  beast::flat_buffer buffer_;
  net::steady_timer deadline_;
  bool timed_out_ = false;
  Phase phase_ = Phase::idle;
  // When it began to wait for a request, in steady_clock ticks; 0 while a
  // request is under way. Read by other threads.
  std::atomic<std::int64_t> idle_since_{0};

  std::optional<http::request_parser<http::empty_body>> head_;
  std::optional<http::request_parser<http::string_body>> claim_;
  std::optional<http::request_parser<http::buffer_body>> batch_parser_;
  std::shared_ptr<http::response<http::string_body>> answer_;

  // The request under way, for its answer and the access log.
  std::string method_, path_;
  std::chrono::steady_clock::time_point started_;
  bool keep_alive_ = false;
  unsigned version_ = 11;  // the request's HTTP version, 10 for HTTP/1.0
  bool in_request_ = false;
  std::string request_id_;
  std::size_t rows_ = 0;      // the claims answered
  std::size_t received_ = 0;  // body bytes of the request
  Plan plan_;

  // A batch in progress.
  std::shared_ptr<BatchChannel> channel_;
  std::optional<BatchState> batch_;
  std::optional<BodyRate> body_rate_;
  net::steady_timer watch_;
  std::chrono::steady_clock::time_point last_progress_;  // of its body or its answer
  std::string block_;                                    // the body block being read
  bool reset_ = false;  // the connection is reset rather than closed
  std::string sending_;
  std::vector<std::size_t> sending_row_ends_;  // where each claim's answer in sending_ ends
  std::size_t sent_bytes_ = 0;
  std::unique_ptr<http::response<http::empty_body>> batch_head_;
  std::unique_ptr<http::response_serializer<http::empty_body>> batch_serializer_;
  std::string discard_;  // what a closing connection still receives
};

}  // namespace kvpay::serve
