/*
 * Loads tokens from a file and matches Authorization fields against them. Reading yields either a
 * full list or an error with no tokens, never part of a file. The checker holds its list behind an
 * atomic shared pointer, so a check under way keeps the list it loaded while a new one is put in
 * place.
 */
#include "serve/tokens.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace kvpay::serve {
namespace {

// Padding may only end the text: "ab==" passes, while in "a=b" the scan stops at index 2 of 3 and
// fails.
bool token68(std::string_view text) {
  std::size_t i = 0;
  auto plain = [](unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           std::string_view("-._~+/").find(static_cast<char>(c)) != std::string_view::npos;
  };
  while (i < text.size() && plain(static_cast<unsigned char>(text[i]))) ++i;
  if (i == 0) return false;
  while (i < text.size() && text[i] == '=') ++i;
  return i == text.size();
}

std::string_view trimmed(std::string_view text) {
  // Carriage returns count as blanks, so files with CRLF line ends read the same.
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Equal, in a time that depends on the lengths only, not on where the two
// first differ.
bool same(std::string_view a, std::string_view b) {
  // Differing lengths set the flag at the start, so a token's mere prefix never matches; the loop
  // has no early exit.
  unsigned char differ = a.size() == b.size() ? 0 : 1;
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

}  // namespace

TokenFile read_token_file(const std::string& path) {
  TokenFile out;
  std::ifstream in(path, std::ios::binary);
  struct stat info {};
  if (!in || ::stat(path.c_str(), &info) != 0) {
    out.error = "cannot read it: " + std::string(std::strerror(errno));
    return out;
  }
  if (!S_ISREG(info.st_mode)) {
    out.error = "not a file";
    return out;
  }
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    const std::string_view token = trimmed(line);
    if (token.empty() || token.front() == '#') continue;
    if (!token68(token)) {
      out.error = "line " + std::to_string(number) +
                  " is not a token (letters, digits, -._~+/, "
                  "then any '=')";
      // One bad line discards the tokens already read.
      out.tokens.clear();
      return out;
    }
    out.tokens.emplace_back(token);
  }
  // getline also stops on a read error, which must not pass for the end of the file.
  if (in.bad()) {
    out.error = "cannot read it";
    out.tokens.clear();
  } else if (out.tokens.empty()) {
    out.error = "no token in it";
  } else if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    out.warning = "readable by users other than its owner; chmod 600 it";
  }
  return out;
}

void TokenCheck::set(std::vector<std::string> tokens) {
  const bool any = !tokens.empty();
  // The list is stored before the flag, so a thread that sees checking newly enabled also finds
  // the tokens.
  tokens_.store(std::make_shared<const std::vector<std::string>>(std::move(tokens)),
                std::memory_order_release);
  enabled_.store(any, std::memory_order_release);
}

bool TokenCheck::admits(std::string_view authorization) const {
  constexpr std::string_view kScheme = "bearer ";
  // Guarantees that the loop below stays within the field and that something follows the scheme.
  if (authorization.size() <= kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    const char c = authorization[i];
    // Folds ASCII capitals only: 'B' is 66, and 66 + 32 = 98 is 'b'.
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != kScheme[i]) return false;
  }
  const std::string_view given = trimmed(authorization.substr(kScheme.size()));
  const std::shared_ptr<const std::vector<std::string>> tokens =
      tokens_.load(std::memory_order_acquire);
  if (!tokens) return false;
  // Every token is compared, whichever matches, so that the time taken
  // tells nothing of which one or how much of it was right.
  bool found = false;
  for (const std::string& token : *tokens) found |= same(given, token);
  return found;
}

}  // namespace kvpay::serve
