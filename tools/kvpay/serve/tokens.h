// Bearer tokens: read from a file (one a line), and checked against a
// request's Authorization field in constant time, whatever the token.
// The set may be replaced (SIGHUP) while requests are checked.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvpay::serve {

struct TokenFile {
  std::vector<std::string> tokens;
  std::string error;    // why the file cannot be used; tokens are then empty
  std::string warning;  // the file can be used, but should not be (others may read it)
};

// The tokens of the file at path: one a line, blanks around it and empty
// lines and lines beginning with '#' ignored. A token is a bearer
// credential's characters (letters, digits and -._~+/, then any '=').
// An unreadable file, a line that is no token, or a file with none is an
// error.
TokenFile read_token_file(const std::string& path);

class TokenCheck {
 public:
  // From now on, requests need one of these (none: no check at all).
  void set(std::vector<std::string> tokens);
  bool enabled() const { return enabled_.load(std::memory_order_acquire); }
  // The field admits the request: "Bearer TOKEN" (the scheme in any case)
  // naming one of the tokens.
  bool admits(std::string_view authorization) const;

 private:
  std::atomic<bool> enabled_{false};
  std::atomic<std::shared_ptr<const std::vector<std::string>>> tokens_;
};

}  // namespace kvpay::serve
