#include "output/tally.h"

#include <cstdio>

#include "common/return_codes.h"
#include "kvpay/kvpay.h"

namespace kvpay::cli {
namespace {

std::string plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void Tally::count_code(std::string_view code) {
  ++rows;
  const int i = code_index(code);
  if (i < 0)
    ++other_codes;
  else
    ++by_code[static_cast<std::size_t>(i)];
}

void Tally::count_error() {
  ++rows;
  ++errors;
}

void Tally::add(const Tally& other) {
  rows += other.rows;
  errors += other.errors;
  other_codes += other.other_codes;
  for (std::size_t i = 0; i < by_code.size(); ++i) by_code[i] += other.by_code[i];
}

std::string summary(const Tally& tally, double seconds) {
  char timing[96];
  const double rate = seconds > 0 ? static_cast<double>(tally.rows) / seconds : 0.0;
  std::snprintf(timing, sizeof timing, " in %.2f s (%.0f rows/s): ", seconds, rate);
  std::string out = plural(tally.rows, "row", "rows") + timing +
                    std::to_string(tally.rows - tally.errors) + " priced, " +
                    plural(tally.errors, "row error", "row errors");

  // Codes in the order of the library's table; any other code counted apart.
  std::string calculated, rejected;
  std::uint64_t n_calculated = 0, n_rejected = 0, unlisted = tally.rows - tally.errors;
  for (std::size_t i = 0; i < kvpay_return_code_count(); ++i) {
    const kvpay_return_code* rc = kvpay_return_code_at(i);
    const std::uint64_t n = tally.by_code[static_cast<std::size_t>(code_index(rc->code))];
    unlisted -= n;
    if (n == 0) continue;
    std::string& list = rc->calculated ? calculated : rejected;
    if (!list.empty()) list += ", ";
    list += std::string(rc->code) + ": " + std::to_string(n);
    (rc->calculated ? n_calculated : n_rejected) += n;
  }
  if (unlisted > 0) {
    n_rejected += unlisted;
    if (!rejected.empty()) rejected += ", ";
    rejected += "other: " + std::to_string(unlisted);
  }
  out += "; " + std::to_string(n_calculated) + " calculated";
  if (!calculated.empty()) out += " (" + calculated + ")";
  out += ", " + std::to_string(n_rejected) + " rejected";
  if (!rejected.empty()) out += " (" + rejected + ")";
  return out;
}

}  // namespace kvpay::cli
