#include "serve/session.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <charconv>
#include <system_error>

#include "serve/batch_run.h"
#include "serve/claim_answer.h"

namespace kvpay::serve {
namespace {

// The body is read from the socket up to kBodyRead bytes at a time, and
// handed to the pricer in blocks of up to kBodyBlock.
constexpr std::size_t kBodyRead = 1024 * 1024;
constexpr std::size_t kBodyBlock = 256 * 1024;
// A batch's body bytes read ahead of its pricer, at most.
constexpr std::size_t kMostUnread = std::size_t{2} << 20;
// A closing connection reads and drops what the peer still sends, for at
// most this long, so that the answer reaches it rather than a reset.
constexpr std::chrono::seconds kLinger{1};
constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};
// A batch's answer bytes waiting in memory, beyond which they wait in its
// spool file; and the most sent in one write.
constexpr std::size_t kMostUnsent = std::size_t{2} << 20;
constexpr std::size_t kMostSent = std::size_t{1} << 20;

// A write's completion condition: all of its size bytes, each system call
// offered all that are left (the library's own offers 64 KiB at a time,
// which for a batch's answer is a system call and a wait for the socket
// every 64 KiB).
auto whole(std::size_t size) {
  return [size](const beast::error_code& ec, std::size_t done) -> std::size_t {
    return ec || done >= size ? 0 : size - done;
  };
}

// Why a read or write that failed ended its request.
RequestEnd end_of(beast::error_code ec) {
  return ec == beast::error::timeout ? RequestEnd::timed_out : RequestEnd::client_left;
}

bool peer_gone(beast::error_code ec) {
  return ec == http::error::end_of_stream || ec == net::error::eof ||
         ec == net::ssl::error::stream_truncated || ec == net::error::connection_reset ||
         ec == net::error::broken_pipe || ec == net::error::not_connected ||
         ec == beast::error::timeout;
}

// The path as the access log shows it: printable ASCII, anything else as
// %XX, and at most 200 bytes.
std::string loggable(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path.substr(0, 200)) {
    if (c > 0x20 && c < 0x7f && c != '%') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out.empty() ? "-" : out;
}

// Every value of a field the request repeats, joined by commas, as one
// field of the same name means.
template <class Request>
std::string joined(const Request& request, http::field name) {
  std::string out;
  for (auto [it, end] = request.equal_range(name); it != end; ++it) {
    if (!out.empty()) out += ',';
    out += it->value();
  }
  return out;
}

}  // namespace

Session::Session(net::ip::tcp::socket socket, ServerContext& context)
    : stream_(std::move(socket), context.tls),
      context_(context),
      deadline_(stream_.get_executor()),
      watch_(stream_.get_executor()) {}

Session::~Session() {
  // A request cut off with the service (its handlers dropped) ends here.
  end_unfinished();
  let_go_of_batch();
  context_.closed(this);
}

void Session::begin_request() {
  if (in_request_) return;
  in_request_ = true;
  if (request_id_.empty()) request_id_ = context_.request_ids.next();
  rows_ = 0;
  received_ = 0;
  context_.request_begun();
}

RequestRecord Session::record_of(unsigned status, std::size_t bytes, RequestEnd end) const {
  RequestRecord record;
  record.method = method_;
  record.path = path_;
  record.id = request_id_;
  record.status = status;
  record.bytes = bytes;
  record.bytes_in = received_;
  record.rows = rows_;
  record.took = std::chrono::steady_clock::now() - started_;
  record.end = end;
  return record;
}

void Session::end_request(unsigned status, std::size_t bytes, RequestEnd end) {
  if (!in_request_) return;
  in_request_ = false;
  context_.request_ended(record_of(status, bytes, end));
  request_id_.clear();
}

void Session::end_unfinished() {
  end_request(batch_ && batch_->head_sent() ? 200 : 0, sent_bytes_,
              context_.cutting_off() ? RequestEnd::shutdown : RequestEnd::client_left);
}

void Session::start() {
  context_.opened(this, weak_from_this());
  if (!stream_.secure()) return wait_for_request(context_.options.request_timeout);
  // A client that never finishes its handshake holds the connection no
  // longer than it may take to send a request's head.
  phase_ = Phase::handshake;
  arm(context_.options.request_timeout);
  stream_.async_handshake([self = shared_from_this()](beast::error_code ec) {
    self->disarm();
    if (!ec) return self->wait_for_request(self->context_.options.request_timeout);
    self->phase_ = Phase::closing;  // no request yet: nothing to answer
    self->stream_.tcp().close();
  });
}

void Session::stop_if_idle() {
  // The wait for a request ends, and with it the connection.
  beast::error_code ignored;
  if (phase_ == Phase::idle || phase_ == Phase::handshake) stream_.tcp().socket().cancel(ignored);
}

void Session::close_for_room() {
  // A request came meanwhile: another connection that waits makes room.
  if (phase_ != Phase::idle) return void(context_.close_an_idle_connection());
  phase_ = Phase::closing;  // nothing to answer, nothing to linger for
  idle_since_.store(0, std::memory_order_relaxed);
  disarm();
  beast::error_code ignored;
  stream_.tcp().socket().close(ignored);
}

std::optional<std::chrono::steady_clock::time_point> Session::idle_since() const {
  const std::int64_t ticks = idle_since_.load(std::memory_order_relaxed);
  if (ticks == 0) return std::nullopt;
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
}

void Session::arm(std::chrono::seconds limit) {
  timed_out_ = false;
  deadline_.expires_after(limit);
  deadline_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (ec) return;
    self->timed_out_ = true;
    beast::error_code ignored;
    self->stream_.tcp().socket().cancel(ignored);
  });
}

void Session::disarm() { deadline_.cancel(); }

// Waits for the first byte of a request, then gives the head its deadline.
void Session::wait_for_request(std::chrono::seconds patience) {
  phase_ = Phase::idle;
  if (context_.stopping()) return close();
  if (buffer_.size() > 0) {  // a pipelined request is here already
    arm(context_.options.request_timeout);
    return read_head();
  }
  // (Never 0, which means "not idle".)
  idle_since_.store(std::chrono::steady_clock::now().time_since_epoch().count() | 1,
                    std::memory_order_relaxed);
  arm(patience);
  stream_.tcp().expires_never();
  stream_.async_read_some(buffer_.prepare(4096),
                          [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                            self->buffer_.commit(n);
                            self->idle_since_.store(0, std::memory_order_relaxed);
                            if (ec) {
                              self->disarm();
                              return self->close();  // idle too long, or the peer closed
                            }
                            self->arm(self->context_.options.request_timeout);
                            self->read_head();
                          });
}

void Session::read_head() {
  phase_ = Phase::head;
  head_.emplace();
  head_->header_limit(static_cast<std::uint32_t>(context_.options.max_header_bytes));
  // A batch's body has no limit; a claim's is checked below. (The largest
  // number, not "none", which Boost 1.74 compares wrongly with a length.)
  head_->body_limit(kNoLimit);
  http::async_read_header(
      stream_, buffer_, *head_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_head(ec); });
}

void Session::read_failed(beast::error_code ec) {
  disarm();
  if (timed_out_) return send(error_answer(408, "the request did not arrive in time"));
  if (ec == http::error::header_limit)
    return send(error_answer(431, "request line and header fields over " +
                                      std::to_string(context_.options.max_header_bytes) +
                                      " bytes"));
  if (ec == http::error::body_limit)
    return send(error_answer(413, "a claim's body over " +
                                      std::to_string(context_.options.max_claim_bytes) +
                                      " bytes; send many claims as a batch"));
  if (peer_gone(ec) || ec == net::error::operation_aborted) {
    end_request(0, 0, end_of(ec));
    return close();
  }
  send(error_answer(400, "malformed request: " + ec.message()));
}

template <class Request>
std::optional<Answer> Session::host_refusal(const Request& request) const {
  const std::size_t hosts = request.count(http::field::host);
  if (hosts > 1) return error_answer(400, "malformed request: more than one Host header");
  if (hosts == 0) {
    if (request.version() < 11) return std::nullopt;  // HTTP/1.0 need not name a host
    return error_answer(400, "malformed request: no Host header");
  }
  if (context_.hosts.admits(request[http::field::host])) return std::nullopt;
  return error_answer(421,
                      "misdirected request: the Host header names no address of this service "
                      "(see --allow-host)");
}

template <class Request>
std::optional<Answer> Session::token_refusal(const Request& request) const {
  if (!context_.tokens.enabled() || path_of(request.target()) == "/healthz") return std::nullopt;
  if (request.count(http::field::authorization) == 1 &&
      context_.tokens.admits(request[http::field::authorization]))
    return std::nullopt;
  Answer a = error_answer(401, "a bearer token is needed: Authorization: Bearer TOKEN");
  a.bearer = true;
  return a;
}

template <class Request>
Answer Session::metrics_answer(const Request& request) const {
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    Answer a = error_answer(405, "method not allowed");
    a.allow = "GET, HEAD";
    return a;
  }
  Answer a;
  a.content_type = "text/plain; version=0.0.4; charset=utf-8";
  a.body = context_.metrics.text(context_.batches_running());
  return a;
}

void Session::on_head(beast::error_code ec) {
  started_ = std::chrono::steady_clock::now();
  method_.clear();
  path_ = "-";
  keep_alive_ = false;
  version_ = 11;
  if (ec) return read_failed(ec);
  batch_.reset();
  sent_bytes_ = 0;
  const auto& request = head_->get();
  // The client's own id, unless it is repeated or not sane.
  if (request.count("X-Request-Id") == 1 && sane_request_id(request["X-Request-Id"]))
    request_id_ = request["X-Request-Id"];
  begin_request();
  version_ = request.version();
  method_ = loggable(request.method_string());
  path_ = loggable(path_of(request.target()));
  keep_alive_ = request.keep_alive() && !context_.stopping();
  // A body the parser would not frame as its sender meant is refused
  // first, and the connection closed: its bytes must not be taken for a
  // request of their own.
  if (std::optional<Answer> unframed =
          transfer_refusal(joined(request, http::field::transfer_encoding),
                           request.count(http::field::transfer_encoding) > 0)) {
    disarm();
    keep_alive_ = false;
    return send(std::move(*unframed));
  }
  const bool has_body = request.has_content_length() || request.chunked();

  std::optional<Answer> refused = host_refusal(request);
  if (!refused && request.method() == http::verb::options &&
      !context_.options.allow_origin.empty()) {
    disarm();
    Answer a;
    a.status = 204;
    a.content_type.clear();
    if (has_body) keep_alive_ = false;
    return send(std::move(a));
  }
  if (!refused) refused = token_refusal(request);
  const std::string encodings = joined(request, http::field::content_encoding);
  if (!refused && path_of(request.target()) == "/metrics") refused = metrics_answer(request);
  plan_ = refused ? Plan{Action::answer, std::move(*refused)}
                  : plan_request({request.method_string(), request.target(),
                                  request[http::field::content_type], request[http::field::accept],
                                  encodings});
  switch (plan_.action) {
    case Action::answer:
      disarm();
      // A body nobody reads would be taken for the next request.
      if (has_body && !head_->is_done()) keep_alive_ = false;
      return send(std::move(plan_.answer));
    case Action::price:
    case Action::explain:
    case Action::sweep:
      // Refused before any 100 (Continue), so that the body is not sent.
      if (claim_over_limit()) {
        keep_alive_ = false;  // the body is not read
        return read_failed(http::error::body_limit);
      }
      return then_continue(&Session::read_claim);
    case Action::batch:
      disarm();
      plan_.answer_coding = answer_coding(joined(request, http::field::accept_encoding));
      if (std::optional<Answer> refused = start_pricer()) {
        keep_alive_ = false;
        return send(std::move(*refused));
      }
      return then_continue(&Session::begin_batch);
  }
}

// Answers "Expect: 100-continue" before the body is read; an HTTP/1.0
// client, which knows no interim answer, gets none.
void Session::then_continue(void (Session::*next)()) {
  const auto& request = head_->get();
  if (request.version() < 11 || !beast::iequals(request[http::field::expect], "100-continue"))
    return (this->*next)();
  auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
  http::async_write(stream_, *interim,
                    [self = shared_from_this(), interim, next](beast::error_code ec, std::size_t) {
                      if (ec) return self->close();
                      ((*self).*next)();
                    });
}

bool Session::claim_over_limit() const {
  // The length the parser accepted, read from the header itself (the
  // parser's optional trips a false warning of some compilers).
  const auto& request = head_->get();
  std::uint64_t length = 0;
  const std::string_view text = request[http::field::content_length];
  const bool known =
      request.has_content_length() &&
      std::from_chars(text.data(), text.data() + text.size(), length).ec == std::errc{};
  return known && length > context_.options.max_claim_bytes;
}

void Session::read_claim() {
  phase_ = Phase::body;
  claim_.emplace(std::move(*head_));
  head_.reset();
  claim_->body_limit(context_.options.max_claim_bytes);
  http::async_read(
      stream_, buffer_, *claim_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_claim(ec); });
}

void Session::on_claim(beast::error_code ec) {
  if (ec) {
    keep_alive_ = false;
    return read_failed(ec);
  }
  disarm();
  const std::string& body = claim_->get().body();
  Answer answer = body_answer(plan_.action, body);
  rows_ = answer.claim_codes.size();
  received_ = body.size();
  for (const std::string& code : answer.claim_codes) context_.metrics.count_claim(code);
  send(std::move(answer));
}

template <class Fields>
void Session::add_common_headers(Fields& fields, bool page) const {
  fields.set("X-Request-Id", request_id_);
  fields.set("X-Content-Type-Options", "nosniff");
  fields.set(http::field::cache_control, "no-store");
  if (page) fields.set("Content-Security-Policy", "default-src 'self'");
  const std::string& origin = context_.options.allow_origin;
  if (!origin.empty()) {
    fields.set(http::field::access_control_allow_origin, origin);
    fields.set(http::field::access_control_allow_methods, "GET, HEAD, POST, OPTIONS");
    fields.set(
        http::field::access_control_allow_headers,
        context_.tokens.enabled() ? "Content-Type, Accept, Authorization" : "Content-Type, Accept");
    fields.set(http::field::vary, "Origin");
  }
}

void Session::send(Answer a) {
  phase_ = Phase::answer;
  begin_request();  // an answer to a head that could not be read is a request too
  if (context_.stopping()) keep_alive_ = false;
  const bool head_only = head_ && head_->get().method() == http::verb::head;
  answer_ =
      std::make_shared<http::response<http::string_body>>(static_cast<http::status>(a.status), 11);
  auto& res = *answer_;
  if (!a.content_type.empty()) res.set(http::field::content_type, a.content_type);
  if (!a.allow.empty()) res.set(http::field::allow, a.allow);
  if (!a.accept_encoding.empty()) res.set(http::field::accept_encoding, a.accept_encoding);
  if (a.bearer) res.set(http::field::www_authenticate, "Bearer");
  if (a.status == 503) res.set(http::field::retry_after, "1");
  add_common_headers(res, a.page);
  res.keep_alive(keep_alive_);
  // HTTP/1.0 closes unless the answer says otherwise.
  if (keep_alive_ && version_ < 11) res.set(http::field::connection, "keep-alive");
  const std::size_t bytes = a.body.size();
  res.body() = head_only ? std::string{} : std::move(a.body);
  res.content_length(bytes);
  stream_.tcp().expires_after(context_.options.idle_timeout);
  http::async_write(stream_, res,
                    [self = shared_from_this(), bytes](beast::error_code ec, std::size_t) {
                      self->end_request(self->answer_->result_int(), bytes,
                                        ec ? end_of(ec) : RequestEnd::complete);
                      self->answer_.reset();
                      if (ec || !self->keep_alive_) return self->close();
                      self->next_request();
                    });
}

void Session::next_request() {
  head_.reset();
  claim_.reset();
  batch_parser_.reset();
  // A batch's large buffers are not kept by a connection that waits.
  std::string().swap(block_);
  if (buffer_.capacity() > kBodyBlock) buffer_.shrink_to_fit();
  wait_for_request(context_.options.idle_timeout);
}

void Session::close() {
  end_unfinished();
  if (phase_ == Phase::closing) return;
  phase_ = Phase::closing;
  disarm();
  let_go_of_batch();
  beast::error_code ec;
  // Without a shutdown, the socket (set to be reset) is reset.
  if (reset_) return stream_.tcp().close();
  if (batch_ && (batch_->reading() || batch_->writing())) {
    // cut off: the operations under way end with it
    stream_.tcp().socket().shutdown(net::ip::tcp::socket::shutdown_both, ec);
    return stream_.tcp().close();
  }
  stream_.tcp().expires_after(kLinger);
  if (!stream_.secure()) return shut_and_linger();
  stream_.async_shutdown(
      [self = shared_from_this()](beast::error_code) { self->shut_and_linger(); });
}

void Session::shut_and_linger() {
  beast::error_code ec;
  stream_.tcp().socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
  if (ec) return stream_.tcp().close();
  linger();
}

void Session::linger() {
  discard_.resize(16 * 1024);
  stream_.tcp().async_read_some(net::buffer(discard_),
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                  if (ec) return self->stream_.tcp().close();
                                  self->linger();
                                });
}

// ---- batches

// A slot among the batches, a channel with its spool, and one of the
// batches' threads to price through it; the answer to give instead when
// there is none. The pricer waits for the connection to hand it the body.
// The channel's wake keeps the connection alive while the pricer works,
// until fail() lets go of it.
std::optional<Answer> Session::start_pricer() {
  channel_ = std::make_shared<BatchChannel>(
      [self = shared_from_this()] { net::post(self->executor(), [self] { self->pump(); }); },
      kMostUnread, kMostUnsent, context_.options.max_spool, &context_.metrics.spooled());
  std::string error;
  if (!channel_->open_spool(context_.spool_dir, error)) {
    channel_->fail();
    channel_.reset();
    return error_answer(507, "no room to hold the answer while the client reads it: " + error);
  }
  if (!context_.start_batch(channel_)) {
    channel_->fail();
    channel_.reset();
    return error_answer(503, "too many batches at once; try again shortly");
  }
  context_.pricing_begun();
  try {
    context_.batch_threads.run([channel = channel_, plan = plan_, context = &context_] {
      try {
        run_batch(*channel, plan.input, plan.output, plan.body, plan.answer_coding,
                  context->batch_workers, context->metrics);
      } catch (const std::exception&) {  // out of memory: refused, or cut off
        channel->refuse(503, "the batch could not be priced now; try again shortly");
        channel->finish(false);
      }
      context->pricing_ended();
    });
  } catch (const std::system_error&) {  // no thread to be had: as if at the limit
    context_.pricing_ended();
    let_go_of_batch();
    return error_answer(503, "too many batches at once; try again shortly");
  }
  return std::nullopt;
}

void Session::let_go_of_batch() {
  if (!channel_) return;
  channel_->fail();
  context_.batch_ended(channel_.get());
  channel_.reset();
  watch_.cancel();
}

void Session::begin_batch() {
  phase_ = Phase::batch;
  batch_parser_.emplace(std::move(*head_));
  head_.reset();
  batch_parser_->body_limit(kNoLimit);
  batch_parser_->eager(true);
  batch_.emplace(batch_parser_->get().version() >= 11);
  const auto now = std::chrono::steady_clock::now();
  body_rate_.emplace(context_.options.min_body_rate, context_.options.min_body_rate_window, now);
  last_progress_ = now;
  sent_bytes_ = 0;
  // The stream's own deadlines would end a read or a write that waits
  // while the other direction moves; the watch judges the two together.
  stream_.tcp().expires_never();
  watch();
  read_batch_body();
  pump();  // what the pricer asked for meanwhile
}

// Once a second while the batch is under way: a batch that moved in
// neither direction for the idle timeout, or whose body comes slower than
// the least rate, is ended.
void Session::watch() {
  watch_.expires_after(std::chrono::seconds(1));
  watch_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (ec || self->phase_ != Phase::batch) return;
    const auto now = std::chrono::steady_clock::now();
    const bool waiting = self->batch_->reading() || self->batch_->writing();
    if (waiting && now - self->last_progress_ >= self->context_.options.idle_timeout)
      return self->batch_broken(408, "the body did not arrive in time", RequestEnd::timed_out);
    if (self->batch_->reading() && !self->body_rate_->keeps_up(now))
      return self->batch_broken(408,
                                "the body came slower than " +
                                    std::to_string(self->context_.options.min_body_rate) +
                                    " bytes a second (see --min-body-rate)",
                                RequestEnd::timed_out);
    self->watch();
  });
}

void Session::pump() {
  if (!channel_ || phase_ != Phase::batch) return;
  BatchChannel::Work work = channel_->take_work();
  batch_->heard(work);
  if (batch_->body_wanted()) read_batch_body();
  if (phase_ == Phase::batch) write_batch();
}

// Parses the buffered bytes of the body into blocks and hands them to the
// pricer, then reads more from the socket: large reads straight into the
// connection's buffer, rather than the parser's own small ones, so that a
// large body costs few system calls on the connection's thread.
void Session::read_batch_body() {
  batch_->body_given();
  body_rate_->resumed(std::chrono::steady_clock::now());
  for (;;) {
    beast::error_code ec;
    const std::size_t got = parse_batch_body(ec);
    if (ec) return batch_broken(400, "malformed request: " + ec.message(), RequestEnd::malformed);
    const bool done = batch_parser_->is_done();
    if (got == 0 && !done) break;  // every buffered byte parsed
    batch_->body_started();
    received_ += got;
    beast::error_code ignored;
    const bool more_soon =
        !done && (buffer_.size() > 0 || stream_.tcp().socket().available(ignored) > 0);
    if (!channel_->give_body(std::string_view(block_.data(), got), done, more_soon)) {
      // The pricer's buffer is full (until it asks again), or the body over.
      body_rate_->paused(std::chrono::steady_clock::now());
      return;
    }
  }
  batch_->read_begun();
  stream_.async_read_some(buffer_.prepare(kBodyRead),
                          [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                            self->buffer_.commit(n);
                            self->on_batch_body(ec, n);
                          });
}

std::size_t Session::parse_batch_body(beast::error_code& ec) {
  block_.resize(kBodyBlock);
  auto& body = batch_parser_->get().body();
  body.data = block_.data();
  body.size = block_.size();
  while (buffer_.size() > 0 && body.size > 0 && !batch_parser_->is_done()) {
    const std::size_t used = batch_parser_->put(buffer_.data(), ec);
    buffer_.consume(used);
    if (ec == http::error::need_more || ec == http::error::need_buffer) {
      ec = {};
      break;
    }
    if (ec) return 0;
    if (used == 0) break;
  }
  return block_.size() - body.size;
}

void Session::on_batch_body(beast::error_code ec, std::size_t n) {
  if (phase_ != Phase::batch) return;
  batch_->read_ended();
  if (n > 0) {
    last_progress_ = std::chrono::steady_clock::now();
    body_rate_->received(n);
  }
  // A body cut short is malformed; cut off by the client's close, if the
  // answer is under way.
  const RequestEnd broken = ec == net::error::eof ? RequestEnd::client_left : RequestEnd::malformed;
  if (ec == net::error::eof) batch_parser_->put_eof(ec);
  if (ec) {
    if (peer_gone(ec)) return batch_broken(0, {}, RequestEnd::client_left);
    return batch_broken(400, "malformed request: " + ec.message(), broken);
  }
  read_batch_body();
  pump();
}

// The batch cannot go on: answered with an error if nothing was sent yet,
// else cut off, so that the client sees an incomplete answer: a chunked
// one lacks its last chunk, one that the close would end is reset.
void Session::batch_broken(unsigned status, std::string_view message, RequestEnd end) {
  let_go_of_batch();
  keep_alive_ = false;
  if (status == 0 || batch_->head_sent() || batch_->writing()) {
    end_request(batch_->head_sent() ? 200 : 0, sent_bytes_, end);
    reset_ = !batch_->chunked();
    return close();
  }
  phase_ = Phase::answer;
  send(error_answer(status, message));
}

void Session::write_batch() {
  using Step = BatchState::Step;
  std::string error;
  const Step step = batch_->next(channel_->answer_waiting());
  switch (step) {
    case Step::wait:
      return;
    case Step::refuse:
      if (batch_->out_of_room()) return batch_broken(507, batch_->refusal(), RequestEnd::failed);
      keep_alive_ = false;  // the rest of the body is not read
      let_go_of_batch();
      return send(error_answer(batch_->refusal_status(), batch_->refusal(), {}));
    case Step::cut_off:
      return batch_broken(0, {}, RequestEnd::failed);
    case Step::done:
      return batch_done({});
    case Step::head:
      return write_batch_head();
    case Step::bytes:
      if (!channel_->take_answer(sending_, sending_row_ends_, kMostSent, error))
        return batch_broken(0, {}, RequestEnd::failed);
      return write_batch_bytes();
    case Step::last:
      batch_->write_begun();
      if (!batch_parser_->is_done()) keep_alive_ = false;
      net::async_write(stream_, http::make_chunk_last(),
                       [self = shared_from_this()](beast::error_code ec, std::size_t) {
                         self->batch_->write_ended(Step::last, !ec);
                         self->batch_done(ec);
                       });
      return;
  }
}

void Session::write_batch_head() {
  batch_->write_begun();
  batch_head_ = std::make_unique<http::response<http::empty_body>>(http::status::ok, 11);
  batch_head_->set(http::field::content_type, batch_->content_type());
  add_common_headers(*batch_head_, false);
  // The answer's coding follows Accept-Encoding, whatever it is.
  const std::string_view vary = (*batch_head_)[http::field::vary];
  batch_head_->set(http::field::vary,
                   vary.empty() ? "Accept-Encoding" : std::string(vary) + ", Accept-Encoding");
  if (plan_.answer_coding != cli::Compression::none)
    batch_head_->set(http::field::content_encoding, cli::compression_name(plan_.answer_coding));
  if (!batch_->chunked()) {
    keep_alive_ = false;  // the close ends the body
    // Until the answer is complete, any close of the socket, the
    // stream's own at a deadline too, resets it.
    beast::error_code ignored;
    stream_.tcp().socket().set_option(net::socket_base::linger(true, 0), ignored);
  }
  batch_head_->keep_alive(keep_alive_);
  batch_head_->chunked(batch_->chunked());
  batch_serializer_ = std::make_unique<http::response_serializer<http::empty_body>>(*batch_head_);
  http::async_write_header(stream_, *batch_serializer_,
                           [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (self->phase_ != Phase::batch) return;
                             self->batch_->write_ended(BatchState::Step::head, !ec);
                             if (ec) return self->batch_broken(0, {}, end_of(ec));
                             self->last_progress_ = std::chrono::steady_clock::now();
                             self->pump();
                           });
}

void Session::write_batch_bytes() {
  batch_->write_begun();
  // A chunk's size line goes out before its bytes.
  std::size_t framing = 0;
  if (batch_->chunked()) {
    framing = 2;  // the size in hexadecimal, then CRLF
    for (std::size_t size = sending_.size(); size != 0; size >>= 4) ++framing;
  }
  auto on_sent = [self = shared_from_this(), framing](beast::error_code ec, std::size_t n) {
    if (self->phase_ != Phase::batch) return;
    self->batch_->write_ended(BatchState::Step::bytes, !ec);
    const std::size_t taken =
        ec ? std::min(self->sending_.size(), n > framing ? n - framing : 0) : self->sending_.size();
    self->sent_bytes_ += taken;
    self->rows_ += rows_within(self->sending_row_ends_, taken);
    if (ec) return self->batch_broken(0, {}, end_of(ec));
    self->last_progress_ = std::chrono::steady_clock::now();
    self->pump();
  };
  if (!batch_->chunked())
    return net::async_write(stream_, net::buffer(sending_), whole(sending_.size()), on_sent);
  const auto chunk = http::make_chunk(net::buffer(sending_));
  net::async_write(stream_, chunk, whole(net::buffer_size(chunk)), on_sent);
}

void Session::batch_done(beast::error_code ec) {
  if (!batch_->chunked()) {  // complete: closed, no longer reset
    beast::error_code ignored;
    stream_.tcp().socket().set_option(net::socket_base::linger(false, 0), ignored);
  }
  end_request(200, sent_bytes_, ec ? end_of(ec) : RequestEnd::complete);
  let_go_of_batch();
  phase_ = Phase::answer;
  std::string().swap(sending_);
  if (ec || !keep_alive_ || context_.stopping()) return close();
  next_request();
}

}  // namespace kvpay::serve
