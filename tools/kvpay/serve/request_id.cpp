/*
 * Screens request ids that clients send and makes new ones from a random prefix, set once, and an
 * atomic counter.
 */
#include "serve/request_id.h"

#include <random>

namespace kvpay::serve {
namespace {

bool token_char(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Pads with zeros, highest digit first: 255 in 4 digits gives "00ff".
void append_hex(std::string& out, std::uint64_t n, int digits) {
  static const char kHex[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(n >> shift) & 15];
}

}  // namespace

bool sane_request_id(std::string_view id) {
  if (id.empty() || id.size() > kMostRequestIdBytes) return false;
  for (unsigned char c : id)
    if (!token_char(c)) return false;
  return true;
}

RequestIds::RequestIds() {
  std::random_device random;
  // random_device gives 32 bits a call, so two calls fill the 64-bit prefix.
  const std::uint64_t high = (std::uint64_t{random()} << 32) | random();
  append_hex(prefix_, high, 16);
  prefix_ += '-';
}

std::string RequestIds::next() {
  std::string id = prefix_;
  // Relaxed order is enough: only the number itself must differ between threads.
  append_hex(id, count_.fetch_add(1, std::memory_order_relaxed), 8);
  return id;
}

}  // namespace kvpay::serve
