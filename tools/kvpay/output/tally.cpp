/*
 * Counts rows and sums payments per return code, and words the totals as one line. count_code()
 * and count_error() each add a row, while add_payment() adds money only, so a priced row needs
 * count_code() whether or not it was paid. add() joins tallies kept apart, and summary() sorts the
 * codes into calculated and rejected by the library's table.
 */
#include "output/tally.h"

#include <cstdio>

#include "common/return_codes.h"
#include "kvpay/kvpay.h"

namespace kvpay::cli {
namespace {

// The digits of a whole number, in groups of three when grouped.
std::string digits(std::string_view text, bool grouped) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A comma goes where a multiple of three digits is left: in 12345 that is at i = 2, giving
    // 12,345.
    if (grouped && i > 0 && (text.size() - i) % 3 == 0) out += ',';
    out += text[i];
  }
  return out;
}

std::string count(std::uint64_t n, bool grouped) { return digits(std::to_string(n), grouped); }

std::string plural(std::uint64_t n, const char* one, const char* many, bool grouped) {
  return count(n, grouped) + " " + (n == 1 ? one : many);
}

}  // namespace

void Tally::count_code(std::string_view code) {
  ++rows;
  // A two-digit code outside the library's table still gets its own slot; the reports move it to
  // "other".
  const int i = code_index(code);
  if (i < 0)
    ++other_codes;
  else
    ++by_code[static_cast<std::size_t>(i)];
}

void Tally::add_payment(std::string_view code, std::string_view total_payment) {
  // The digits are read as whole cents, 201736 being 2017.36. The sum is touched only after the
  // last character, so a field that is blank partway adds nothing. Up to 18 digits surely fit.
  std::int64_t cents = 0;
  for (char c : total_payment) {
    if (c < '0' || c > '9') return;  // not written: the claim was not calculated
    cents = cents * 10 + (c - '0');
  }
  const int i = code_index(code);
  (i < 0 ? paid_other_codes : paid_by_code[static_cast<std::size_t>(i)]) += cents;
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

std::string summary(const Tally& tally, double seconds, bool grouped) {
  char time[32], rate_digits[32];
  // A run timed at zero seconds shows a rate of 0 instead of dividing by zero.
  const double rate = seconds > 0 ? static_cast<double>(tally.rows) / seconds : 0.0;
  std::snprintf(time, sizeof time, "%.2f", seconds);
  std::snprintf(rate_digits, sizeof rate_digits, "%.0f", rate);
  std::string out = plural(tally.rows, "row", "rows", grouped) + " in " + time + " s (" +
                    digits(rate_digits, grouped) +
                    " rows/s): " + count(tally.rows - tally.errors, grouped) + " priced, " +
                    plural(tally.errors, "row error", "row errors", grouped);

  // Codes in the order of the library's table; any other code counted apart.
  std::string calculated, rejected;
  // unlisted starts as the priced rows and loses each table code's count. Using other_codes
  // instead would miss two-digit codes that the table lacks.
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
    // Rows with unlisted codes count as rejected: of 10 priced, 7 calculated and 2 under rejected
    // table codes leave 1, shown as 3 rejected.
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
