// `kvpay serve`: the routine behind an HTTP/1.1 JSON API.
#pragma once

#include "serve/serve_options.h"

namespace kvpay::serve {

// Listens, writes "kvpay serve: listening on http://HOST:PORT" to stderr
// once the socket accepts, and serves until SIGTERM or SIGINT; then lets
// the requests in flight finish, for at most options.grace. Exit status: 0
// after a shutdown, 2 when it cannot listen.
int serve(const ServeOptions& options);

// HOST:PORT, "[IPv6]:PORT" for an IPv6 address. False when it is not one.
bool split_listen(const std::string& text, std::string& host, std::string& port);

}  // namespace kvpay::serve
