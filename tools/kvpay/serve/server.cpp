#include "serve/server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <csignal>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <thread>
#include <vector>

#include "common/messages.h"
#include "output/output_sink.h"
#include "pipeline/ordered_pool.h"
#include "serve/answer_spool.h"
#include "serve/server_context.h"
#include "serve/session.h"
#include "serve/tls_settings.h"

namespace kvpay::serve {
namespace {

using tcp = net::ip::tcp;

// Accepts connections while fewer than max_connections are open; at the
// limit it stops accepting, so that more wait in the kernel's backlog,
// closes the connection that has waited longest for a request, if one
// does, when one comes, and goes on when one closes. Each connection lives on one of the I/O
// contexts, in turn, each run by one thread: its handlers need no strand,
// and no handler wakes a thread of another context.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // The acceptor and the retry timer live on the first context, so accept() and its handlers run
  // on that one thread, and next_ and paused_ need no lock.
  Listener(std::vector<std::unique_ptr<net::io_context>>& contexts, ServerContext& context)
      : contexts_(contexts),
        acceptor_(*contexts.front()),
        retry_(*contexts.front()),
        context_(context) {}

  // Each step runs only if the ones before it succeeded, so error holds the first failure. The
  // reuse option must come before bind, where it takes effect; it lets a restarted service bind
  // while old connections linger in the kernel.
  bool open(const tcp::endpoint& at, std::string& error) {
    beast::error_code ec;
    acceptor_.open(at.protocol(), ec);
    if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(at, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (ec) error = ec.message();
    return !ec;
  }
  tcp::endpoint local() const { return acceptor_.local_endpoint(); }

  void start() {
    net::post(acceptor_.get_executor(), [self = shared_from_this()] { self->accept(); });
  }
  // Closing the acceptor ends a pending accept with operation_aborted, and cancelling the timer
  // ends a pending retry, so neither starts another accept.
  void stop() {
    net::post(acceptor_.get_executor(), [self = shared_from_this()] {
      beast::error_code ignored;
      self->acceptor_.close(ignored);
      self->retry_.cancel();
    });
  }
  // After a connection closed: accepting again if it had stopped at the limit.
  void resume() {
    // Connections close on any thread, hence the post. Without the paused_ test, each close would
    // start a further chain of accepts beside the one already waiting. A close during accept() is
    // not lost: its post runs after accept() has set paused_.
    net::post(acceptor_.get_executor(), [self = shared_from_this()] {
      if (self->paused_ && !self->context_.stopping()) {
        self->paused_ = false;
        self->accept();
      }
    });
  }

 private:
  void accept() {
    if (context_.stopping() || !acceptor_.is_open()) return;
    if (context_.open_connections() >= context_.options.max_connections) {
      paused_ = true;
      make_room_when_one_waits();
      return;
    }
    net::io_context& home = *contexts_[next_++ % contexts_.size()];
    acceptor_.async_accept(home,
                           [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
                             if (ec == net::error::operation_aborted || self->context_.stopping())
                               return;
                             if (ec) {
                               // Out of descriptors, or the like: an idle connection makes
                               // room if there is one; try again shortly, never fall over.
                               self->context_.close_an_idle_connection();
                               self->retry_.expires_after(std::chrono::milliseconds(50));
                               self->retry_.async_wait([self](beast::error_code e) {
                                 if (!e) self->accept();
                               });
                               return;
                             }
                             beast::error_code ignored;
                             socket.set_option(tcp::no_delay(true), ignored);
                             std::make_shared<Session>(std::move(socket), self->context_)->start();
                             self->accept();
                           });
  }

  // At the limit: once a connection waits in the backlog, the one that
  // has waited longest for a request is closed to make room for it;
  // accepting goes on once it has closed.
  void make_room_when_one_waits() {
    if (watching_) return;
    watching_ = true;
    acceptor_.async_wait(tcp::acceptor::wait_read,
                         [self = shared_from_this()](beast::error_code ec) {
                           self->watching_ = false;
                           if (!ec && self->paused_) self->context_.close_an_idle_connection();
                         });
  }

  std::vector<std::unique_ptr<net::io_context>>& contexts_;
  tcp::acceptor acceptor_;
  net::steady_timer retry_;
  ServerContext& context_;
  std::size_t next_ = 0;
  bool paused_ = false;
  bool watching_ = false;  // for a connection that waits while paused
};

// Buffers larger than a batch's blocks (of rows, of their answer) are
// mapped for them and given back to the system when freed. The blocks
// themselves, made and freed by the thousand in every batch, come from the
// allocator's arenas and are reused there: mapped afresh, each would cost
// a page fault on every page it fills and a system call when freed. The
// arenas are trimmed as each batch ends (ServerContext), so that what they
// keep does not add up batch after batch.
void map_large_buffers() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
}

std::string token_file_message(const std::string& path, const std::string& what) {
  return "kvpay serve: --token-file " + path + ": " + what + "\n";
}

// Rereads the token file at each SIGHUP; a file that cannot be used leaves
// the tokens as they were.
void reload_tokens_on_hangup(net::signal_set& hangup, ServerContext& context) {
  hangup.async_wait([&hangup, &context](beast::error_code e, int) {
    if (e) return;
    const std::string& path = context.options.token_file;
    TokenFile file = read_token_file(path);
    if (!file.error.empty()) {
      cli::to_stderr(token_file_message(path, file.error + "; the tokens read before still hold"));
    } else {
      const std::size_t n = file.tokens.size();
      context.tokens.set(std::move(file.tokens));
      cli::to_stderr(token_file_message(
          path, "reread: " + std::to_string(n) + (n == 1 ? " token" : " tokens")));
      if (!file.warning.empty()) cli::to_stderr(token_file_message(path, file.warning));
    }
    reload_tokens_on_hangup(hangup, context);
  });
}

std::string in_flight(const ServerContext& context) {
  const std::size_t n = context.requests_in_flight();
  return std::to_string(n) + (n == 1 ? " request in flight" : " requests in flight");
}

// Brackets an IPv6 address so that its colons stay apart from the port's: "[::1]:8042".
std::string shown(const tcp::endpoint& e) {
  const std::string address = e.address().to_string();
  return (e.address().is_v6() ? "[" + address + "]" : address) + ":" + std::to_string(e.port());
}

}  // namespace

bool split_listen(const std::string& text, std::string& host, std::string& port) {
  // The last colon separates the port: "[::1]:8042" gives "::1" and "8042", while "::1:8042" is
  // refused below because its host has a colon but no brackets. On false, host and port may
  // already have been changed.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return false;
  }
  // At most five digits, and not empty as checked above, so stoul cannot throw: "99999" converts
  // and then fails the limit.
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  return std::stoul(port) <= 65535;
}

int serve(const ServeOptions& options) {
  std::string host, port;
  if (!split_listen(options.listen, host, port)) {
    cli::to_stderr(
        cli::usage_message("serve", "--listen wants HOST:PORT, not '" + options.listen + "'"));
    return 2;
  }
  TokenFile token_file;
  if (!options.token_file.empty()) {
    token_file = read_token_file(options.token_file);
    if (!token_file.error.empty()) {
      cli::to_stderr(token_file_message(options.token_file, token_file.error));
      return 2;
    }
  }
  TlsSettings tls;
  if (!options.tls_cert.empty()) {
    tls = load_tls_settings(options.tls_cert, options.tls_key);
    if (!tls.context) {
      cli::to_stderr("kvpay serve: " + tls.error + "\n");
      return 2;
    }
  }
  map_large_buffers();
  const std::size_t threads = cli::worker_count(options.threads);
  // Declared before the I/O contexts, whose pending handlers hold the
  // connections, which tell the context when they close.
  ServerContext context(options);
  std::vector<std::unique_ptr<net::io_context>> contexts;
  for (std::size_t i = 0; i < threads; ++i)
    contexts.push_back(std::make_unique<net::io_context>(1));
  net::io_context& main = *contexts.front();
  beast::error_code ec;
  tcp::resolver resolver(main);
  const auto found =
      resolver.resolve(host, port, tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) {
    cli::to_stderr("kvpay serve: cannot listen on " + options.listen + ": " + ec.message() + "\n");
    return 2;
  }

  {  // a spool directory that cannot be used is found at the start
    AnswerSpool probe(0, 0);
    std::string error;
    if (!probe.open(context.spool_dir, error)) {
      cli::to_stderr("kvpay serve: --spool-dir " + context.spool_dir + ": " + error + "\n");
      return 2;
    }
  }

  auto listener = std::make_shared<Listener>(contexts, context);
  std::string error;
  if (!listener->open(found.begin()->endpoint(), error)) {
    cli::to_stderr("kvpay serve: cannot listen on " + options.listen + ": " + error + "\n");
    return 2;
  }

  const bool loopback = listener->local().address().is_loopback();
  context.hosts = HostCheck(loopback, options.allow_hosts);
  context.tokens.set(std::move(token_file.tokens));
  context.tls = tls.context.get();

  // Every context runs until the shutdown is over.
  std::vector<net::executor_work_guard<net::io_context::executor_type>> busy;
  for (auto& io : contexts) busy.push_back(net::make_work_guard(*io));
  auto stop_all = [&] {
    for (auto& io : contexts) io->stop();
  };
  net::steady_timer grace(main);
  net::signal_set signals(main, SIGINT, SIGTERM);
  // Once stopping, the last connection to close ends the grace early.
  context.on_closed([&] {
    if (context.stopping() && context.open_connections() == 0)
      net::post(main, [&] { grace.cancel(); });
    else
      listener->resume();
  });
  // The first signal starts the shutdown; a second one ends it at once.
  // Requests still under way when the wait ends are cut off, each logged
  // as such when its connection goes.
  const std::string grace_text = std::to_string(options.grace.count()) + " s";
  signals.async_wait([&](beast::error_code e, int) {
    if (e) return;
    context.stop();
    listener->stop();
    cli::to_stderr("kvpay serve: stopping: " + in_flight(context) + ", waiting at most " +
                   grace_text + "\n");
    grace.expires_after(options.grace);
    grace.async_wait([&](beast::error_code cancelled) {
      if (!cancelled) {
        context.cut_off();
        cli::to_stderr("kvpay serve: the grace of " + grace_text + " is over: cutting off " +
                       in_flight(context) + "\n");
      }
      stop_all();
    });
    if (context.open_connections() == 0) grace.cancel();
    signals.async_wait([&](beast::error_code again, int) {
      if (again) return;
      context.cut_off();
      cli::to_stderr(
          "kvpay serve: a second signal: stopping now, without waiting for requests in flight\n");
      stop_all();
    });
  });

  net::signal_set hangup(main);
  if (!options.token_file.empty()) {
    hangup.add(SIGHUP);
    reload_tokens_on_hangup(hangup, context);
  }

  cli::to_stderr("kvpay serve: listening on " + std::string(tls.context ? "https" : "http") +
                 "://" + shown(listener->local()) + "\n");
  if (!tls.warning.empty()) cli::to_stderr("kvpay serve: " + tls.warning + "\n");
  if (!token_file.warning.empty())
    cli::to_stderr(token_file_message(options.token_file, token_file.warning));
  if (!loopback && options.token_file.empty())
    cli::to_stderr("kvpay serve: warning: listening on " + shown(listener->local()) +
                   " without --token-file: anyone who reaches the address may use the service\n");
  listener->start();
  std::vector<std::thread> workers;
  for (std::size_t i = 1; i < threads; ++i)
    workers.emplace_back([io = contexts[i].get()] { io->run(); });
  main.run();
  stop_all();
  for (std::thread& t : workers) t.join();
  context.on_closed(nullptr);
  context.end_batches();
  return 0;
}

}  // namespace kvpay::serve
