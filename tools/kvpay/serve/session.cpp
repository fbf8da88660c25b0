#include "serve/session.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <charconv>
#include <system_error>
#include <thread>

#include "pipeline/ordered_pool.h"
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
// A batch's answer bytes not yet sent, beyond which its pricer waits.
constexpr std::size_t kMostUnsent = std::size_t{2} << 20;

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
         ec == net::error::connection_reset || ec == net::error::broken_pipe ||
         ec == net::error::not_connected || ec == beast::error::timeout;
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
    : stream_(std::move(socket)), context_(context), deadline_(stream_.get_executor()) {}

Session::~Session() {
  // A request cut off with the service (its handlers dropped) ends here.
  end_unfinished();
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

void Session::end_batch_request(unsigned status, RequestEnd end) {
  if (!in_request_) return;
  in_request_ = false;
  count_written();
  channel_->when_pricer_ends([context = &context_, record = record_of(status, sent_bytes_, end),
                              method = method_, path = path_,
                              id = request_id_](BatchChannel::Written written) mutable {
    // The record's texts are the connection's, which may be gone by now.
    record.method = method;
    record.path = path;
    record.id = id;
    record.bytes += written.bytes;
    record.rows += written.rows;
    context->request_ended(record);
  });
  request_id_.clear();
}

void Session::count_written() {
  if (!channel_) return;
  const BatchChannel::Written written = channel_->take_written();
  sent_bytes_ += written.bytes;
  rows_ += written.rows;
}

void Session::end_unfinished() {
  count_written();
  end_request(head_sent_ ? 200 : 0, sent_bytes_,
              context_.cutting_off() ? RequestEnd::shutdown : RequestEnd::client_left);
}

void Session::start() {
  context_.opened(this, weak_from_this());
  wait_for_request(context_.options.request_timeout);
}

void Session::stop_if_idle() {
  // The wait for a request ends, and with it the connection.
  beast::error_code ignored;
  if (phase_ == Phase::idle) stream_.socket().cancel(ignored);
}

void Session::arm(std::chrono::seconds limit) {
  timed_out_ = false;
  deadline_.expires_after(limit);
  deadline_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (ec) return;
    self->timed_out_ = true;
    beast::error_code ignored;
    self->stream_.socket().cancel(ignored);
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
  arm(patience);
  stream_.expires_never();
  stream_.async_read_some(buffer_.prepare(4096),
                          [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                            self->buffer_.commit(n);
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
  head_sent_ = false;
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
      if (!start_pricer()) {
        keep_alive_ = false;
        return send(error_answer(503, "too many batches at once; try again shortly"));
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
  rows_ = answer.status == 200 ? 1 : 0;
  received_ = body.size();
  if (!answer.claim_code.empty()) context_.metrics.count_claim(answer.claim_code);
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
  stream_.expires_after(context_.options.idle_timeout);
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
  batch_.reset();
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
  if (channel_) channel_->fail();
  beast::error_code ec;
  // Without a shutdown, the socket (set to be reset) is reset once the
  // pricer's writer, too, lets go of it.
  if (reset_) return stream_.close();
  if (reading_ || writing_) {  // cut off: the operations under way end with it
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_both, ec);
    return stream_.close();
  }
  stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
  if (ec) return stream_.close();
  stream_.expires_after(kLinger);
  linger();
}

void Session::linger() {
  discard_.resize(16 * 1024);
  stream_.async_read_some(net::buffer(discard_),
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            if (ec) return self->stream_.close();
                            self->linger();
                          });
}

// ---- batches

// A slot among the batches, a channel and the thread that prices through
// it; false when max_batches are in progress. The pricer waits for the
// connection to hand it the body. The channel's wake keeps the connection
// alive while the pricer works, until fail() lets go of it.
bool Session::start_pricer() {
  channel_ = std::make_shared<BatchChannel>(
      [self = shared_from_this()] { net::post(self->executor(), [self] { self->pump(); }); },
      kMostUnread, kMostUnsent);
  if (!context_.start_batch(channel_)) {
    channel_->fail();
    channel_.reset();
    return false;
  }
  try {
    std::thread([channel = channel_, plan = plan_,
                 jobs = cli::worker_count(context_.options.batch_jobs), context = &context_] {
      try {
        run_batch(*channel, plan.input, plan.output, jobs, context->metrics);
      } catch (const std::exception&) {  // out of threads or memory: refused, or cut off
        channel->refuse(503, "the batch could not be priced now; try again shortly");
        channel->finish(false);
      }
      channel->pricer_ended();
      context->batch_ended(channel.get());
    }).detach();
  } catch (const std::system_error&) {  // no thread to be had: as if at the limit
    context_.batch_ended(channel_.get());
    channel_->fail();
    channel_.reset();
    return false;
  }
  return true;
}

void Session::begin_batch() {
  phase_ = Phase::batch;
  batch_.emplace(std::move(*head_));
  head_.reset();
  batch_->body_limit(kNoLimit);
  batch_->eager(true);
  wants_body_ = reading_ = writing_ = begun_ = head_sent_ = finished_ = finished_ok_ = refused_ =
      false;
  body_started_ = false;
  direct_ = false;
  chunked_ = batch_->get().version() >= 11;
  pending_.clear();
  pending_row_ends_.clear();
  sending_row_ends_.clear();
  sent_bytes_ = 0;
  read_batch_body();
  pump();  // what the pricer asked for meanwhile
}

void Session::pump() {
  if (!channel_ || phase_ != Phase::batch) return;
  BatchChannel::Work w = channel_->take_work();
  wants_body_ = wants_body_ || w.wants_body;
  if (w.begin) {
    begun_ = true;
    plan_.answer.content_type = w.content_type;
  }
  if (w.refused) {
    refused_ = true;
    refused_status_ = w.status;
    refused_message_ = w.message;
  }
  for (const std::size_t end : w.unsent_row_ends)
    pending_row_ends_.push_back(pending_.size() + end);
  if (w.write_failed)
    return batch_broken(0, {}, w.write_timed_out ? RequestEnd::timed_out : RequestEnd::client_left);
  if (pending_.empty())
    pending_.swap(w.unsent);
  else
    pending_ += w.unsent;
  if (w.finished) {
    finished_ = true;
    finished_ok_ = w.ok;
  }
  if (wants_body_ && !reading_) read_batch_body();
  if (phase_ == Phase::batch && !writing_) write_batch();
}

// Parses the buffered bytes of the body into blocks and hands them to the
// pricer, then reads more from the socket: large reads straight into the
// connection's buffer, rather than the parser's own small ones, so that a
// large body costs few system calls on the connection's thread.
void Session::read_batch_body() {
  wants_body_ = false;
  for (;;) {
    beast::error_code ec;
    const std::size_t got = parse_batch_body(ec);
    if (ec) return batch_broken(400, "malformed request: " + ec.message(), RequestEnd::malformed);
    const bool done = batch_->is_done();
    if (got == 0 && !done) break;  // every buffered byte parsed
    body_started_ = true;
    received_ += got;
    beast::error_code ignored;
    const bool more_soon = !done && (buffer_.size() > 0 || stream_.socket().available(ignored) > 0);
    if (!channel_->give_body(std::string_view(block_.data(), got), done, more_soon)) return;
  }
  reading_ = true;
  stream_.expires_after(context_.options.idle_timeout);
  stream_.async_read_some(buffer_.prepare(kBodyRead),
                          [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                            self->buffer_.commit(n);
                            self->on_batch_body(ec);
                          });
}

std::size_t Session::parse_batch_body(beast::error_code& ec) {
  block_.resize(kBodyBlock);
  auto& body = batch_->get().body();
  body.data = block_.data();
  body.size = block_.size();
  while (buffer_.size() > 0 && body.size > 0 && !batch_->is_done()) {
    const std::size_t used = batch_->put(buffer_.data(), ec);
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

void Session::on_batch_body(beast::error_code ec) {
  reading_ = false;
  if (phase_ != Phase::batch) return;
  // A body cut short is malformed; cut off by the client's close, if the
  // answer is under way.
  const RequestEnd broken = ec == net::error::eof ? RequestEnd::client_left : RequestEnd::malformed;
  if (ec == net::error::eof) batch_->put_eof(ec);
  if (ec) {
    if (ec == beast::error::timeout)
      return batch_broken(408, "the body did not arrive in time", RequestEnd::timed_out);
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
  channel_->fail();
  keep_alive_ = false;
  if (status == 0 || head_sent_ || writing_) {
    end_batch_request(head_sent_ ? 200 : 0, end);
    reset_ = !chunked_;
    return close();
  }
  phase_ = Phase::answer;
  send(error_answer(status, message));
}

void Session::write_batch() {
  if (refused_ && !head_sent_) {
    keep_alive_ = false;  // the rest of the body is not read
    channel_->fail();
    return send(error_answer(refused_status_, refused_message_, {}));
  }
  // The answer's head waits for the first block of the body, so that a
  // body broken from its start is refused rather than cut off.
  if (!begun_ || !body_started_) return;
  auto self = shared_from_this();
  stream_.expires_after(context_.options.idle_timeout);
  if (!head_sent_) {
    writing_ = true;
    batch_head_ = std::make_unique<http::response<http::empty_body>>(http::status::ok, 11);
    batch_head_->set(http::field::content_type, plan_.answer.content_type);
    add_common_headers(*batch_head_, false);
    if (!chunked_) {
      keep_alive_ = false;  // the close ends the body
      // Until the answer is complete, any close of the socket, the
      // stream's own at a deadline too, resets it.
      beast::error_code ignored;
      stream_.socket().set_option(net::socket_base::linger(true, 0), ignored);
    }
    batch_head_->keep_alive(keep_alive_);
    batch_head_->chunked(chunked_);
    batch_serializer_ = std::make_unique<http::response_serializer<http::empty_body>>(*batch_head_);
    http::async_write_header(stream_, *batch_serializer_,
                             [self](beast::error_code ec, std::size_t) {
                               self->writing_ = false;
                               if (ec) return self->batch_broken(0, {}, end_of(ec));
                               self->head_sent_ = true;
                               self->pump();
                             });
    return;
  }
  if (!pending_.empty()) {
    writing_ = true;
    sending_.swap(pending_);
    pending_.clear();
    sending_row_ends_.swap(pending_row_ends_);
    pending_row_ends_.clear();
    // A chunk's size line goes out before its bytes.
    std::size_t framing = 0;
    if (chunked_) {
      framing = 2;  // the size in hexadecimal, then CRLF
      for (std::size_t size = sending_.size(); size != 0; size >>= 4) ++framing;
    }
    auto on_sent = [self, framing](beast::error_code ec, std::size_t n) {
      self->writing_ = false;
      const std::size_t taken = ec ? std::min(self->sending_.size(), n > framing ? n - framing : 0)
                                   : self->sending_.size();
      self->sent_bytes_ += taken;
      self->rows_ += rows_within(self->sending_row_ends_, taken);
      if (ec) return self->batch_broken(0, {}, end_of(ec));
      self->channel_->sent(self->sending_);
      self->pump();
    };
    if (!chunked_)
      return net::async_write(stream_, net::buffer(sending_), whole(sending_.size()), on_sent);
    const auto chunk = http::make_chunk(net::buffer(sending_));
    net::async_write(stream_, chunk, whole(net::buffer_size(chunk)), on_sent);
    return;
  }
  if (!finished_) {
    // Nothing waits to be sent: the pricer writes the rest of the answer
    // itself, and this thread goes on reading the body.
    if (!direct_) {
      auto writer = std::make_unique<SocketWriter>(
          stream_.socket().native_handle(),
          std::chrono::duration_cast<std::chrono::milliseconds>(context_.options.idle_timeout),
          chunked_);
      direct_ = writer->valid() && channel_->write_directly(writer);
    }
    return;
  }
  if (!finished_ok_) return batch_broken(0, {}, RequestEnd::failed);
  if (!chunked_) return batch_done({});
  writing_ = true;
  if (!batch_->is_done()) keep_alive_ = false;
  net::async_write(stream_, http::make_chunk_last(), [self](beast::error_code ec, std::size_t) {
    self->writing_ = false;
    self->batch_done(ec);
  });
}

void Session::batch_done(beast::error_code ec) {
  if (!chunked_) {  // complete: closed, no longer reset
    beast::error_code ignored;
    stream_.socket().set_option(net::socket_base::linger(false, 0), ignored);
  }
  count_written();
  end_request(200, sent_bytes_, ec ? end_of(ec) : RequestEnd::complete);
  channel_->fail();  // lets go of this connection
  channel_.reset();
  phase_ = Phase::answer;
  if (ec || !keep_alive_ || context_.stopping()) return close();
  next_request();
}

}  // namespace kvpay::serve
