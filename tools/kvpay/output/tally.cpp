#include "output/tally.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/digit_words.h"
#include "common/return_codes.h"
#include "kvpay/kvpay.h"

namespace kvpay::cli {
namespace {

// The digits of a whole number, in groups of three when grouped.
std::string digits(std::string_view text, bool grouped) {
  return grouped ? in_groups_of_three(text) : std::string(text);
}

std::string count(std::uint64_t n, bool grouped) { return digits(std::to_string(n), grouped); }

std::string plural(std::uint64_t n, const char* one, const char* many, bool grouped) {
  return count(n, grouped) + " " + (n == 1 ? one : many);
}

// The number of eight digit values 0 to 9, the first (most significant) in
// the word's first byte in memory on a little-endian machine: pairs, then
// fours, then the eight, each as high * 10^k + low in one multiplication.
std::uint64_t eight_value(std::uint64_t w) {
  w = ((w & 0x0F0F0F0F0F0F0F0F) * (10 * 256 + 1)) >> 8;
  w = ((w & 0x00FF00FF00FF00FF) * (100 * 65536 + 1)) >> 16;
  return ((w & 0x0000FFFF0000FFFF) * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
}

constexpr std::uint64_t kPowersOfTen[9] = {1,      10,      100,      1000,     10000,
                                           100000, 1000000, 10000000, 100000000};

}  // namespace

// The value of text when it is all digits (up to 18 of them). For 8 to 16
// digits on a little-endian machine, the first eight as a word; then one or
// two more one at a time, or the last eight as a word, whose bytes that are
// also in the first are made zeros, leading zeros of the number of the rest.
bool digits_value(std::string_view text, std::int64_t& value) {
  const std::size_t n = text.size();
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 8 && n <= 10) {
      const std::uint64_t first = load8(text.data());
      if (!eight_digits(first)) return false;
      std::uint64_t v = eight_value(first - '0' * kEachByte);
      for (std::size_t i = 8; i < n; ++i) {
        const auto digit = static_cast<unsigned char>(text[i] - '0');
        if (digit > 9) return false;
        v = v * 10 + digit;
      }
      value = static_cast<std::int64_t>(v);
      return true;
    }
    if (n > 10 && n <= 16) {
      const std::uint64_t zeros = '0' * kEachByte;
      const std::uint64_t first = load8(text.data()), last = load8(text.data() + n - 8);
      if (!eight_digits(first) || !eight_digits(last)) return false;
      std::uint64_t v = eight_value(first - zeros);
      {
        const std::size_t rest = n - 8, shown = 8 * (8 - rest);  // bits of the first's bytes
        v = v * kPowersOfTen[rest] + eight_value((last - zeros) >> shown << shown);
      }
      value = static_cast<std::int64_t>(v);
      return true;
    }
  }
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

void Tally::count_at(int code) {
  ++rows;
  if (code < 0)
    ++other_codes;
  else
    ++by_code[static_cast<std::size_t>(code)];
}

inline void Tally::pay_at(int code, std::string_view total_payment) {
  std::int64_t cents = 0;
  if (!digits_value(total_payment, cents)) return;  // not written: the claim was not calculated
  (code < 0 ? paid_other_codes : paid_by_code[static_cast<std::size_t>(code)]) += cents;
}

void Tally::add_priced(std::string_view code, std::string_view total_payment) {
  const int i = code_index(code);
  count_at(i);
  pay_at(i, total_payment);
}

void Tally::count_error() {
  ++rows;
  ++errors;
}

void Tally::add(const Tally& other) {
  rows += other.rows;
  errors += other.errors;
  other_codes += other.other_codes;
  paid_other_codes += other.paid_other_codes;
  for (std::size_t i = 0; i < by_code.size(); ++i) {
    by_code[i] += other.by_code[i];
    paid_by_code[i] += other.paid_by_code[i];
  }
}

std::string in_groups_of_three(std::string_view digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string summary(const Tally& tally, double seconds, bool grouped) {
  char time[32], rate_digits[32];
  const double rate = seconds > 0 ? static_cast<double>(tally.rows) / seconds : 0.0;
  std::snprintf(time, sizeof time, "%.2f", seconds);
  std::snprintf(rate_digits, sizeof rate_digits, "%.0f", rate);
  return plural(tally.rows, "row", "rows", grouped) + " in " + time + " s (" +
         digits(rate_digits, grouped) + " rows/s): " + counts_summary(tally, grouped);
}

std::string counts_summary(const Tally& tally, bool grouped) {
  std::string out = count(tally.rows - tally.errors, grouped) + " priced, " +
                    plural(tally.errors, "row error", "row errors", grouped);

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
    list += std::string(rc->code) + ": " + count(n, grouped);
    (rc->calculated ? n_calculated : n_rejected) += n;
  }
  if (unlisted > 0) {
    n_rejected += unlisted;
    if (!rejected.empty()) rejected += ", ";
    rejected += "other: " + count(unlisted, grouped);
  }
  out += "; " + count(n_calculated, grouped) + " calculated";
  if (!calculated.empty()) out += " (" + calculated + ")";
  out += ", " + count(n_rejected, grouped) + " rejected";
  if (!rejected.empty()) out += " (" + rejected + ")";
  return out;
}

}  // namespace kvpay::cli
