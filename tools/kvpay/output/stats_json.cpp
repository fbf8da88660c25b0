/*
 * Builds the JSON summary of a run from its Tally as one line of text. The codes of the library's
 * table come first, in its order, each with its count and paid sum. Whatever the table does not
 * cover is gathered into a single "other" entry, whose count is found by subtraction and whose sum
 * by addition.
 */
#include "output/stats_json.h"

#include <cstdio>

#include "common/json.h"
#include "common/scaled_decimal.h"
#include "kvpay/kvpay.h"

namespace kvpay::cli {
namespace {

void append_code(std::string& out, std::string_view code, std::uint64_t count, __int128 cents) {
  if (out.back() != '[') out += ',';
  out += "{\"code\":";
  append_json_string(out, code);
  out += ",\"count\":" + std::to_string(count) + ",\"total_payment\":\"" + scaled_text(cents, 2) +
         "\"}";
}

}  // namespace

std::string stats_json(const Tally& tally, double seconds, std::string_view more) {
  std::string out = "{\"rows\":" + std::to_string(tally.rows) +
                    ",\"priced\":" + std::to_string(tally.rows - tally.errors) +
                    ",\"row_errors\":" + std::to_string(tally.errors) + ",\"return_codes\":[";
  // Starts as all priced rows and loses each listed code's count: of 10 priced rows with 7 under
  // listed codes, 3 remain for "other".
  std::uint64_t unlisted = tally.rows - tally.errors;
  __int128 unlisted_cents = tally.paid_other_codes;
  for (std::size_t i = 0; i < kvpay_return_code_count(); ++i) {
    const kvpay_return_code* rc = kvpay_return_code_at(i);
    const auto at = static_cast<std::size_t>(code_index(rc->code));
    unlisted -= tally.by_code[at];
    if (tally.by_code[at] != 0)
      append_code(out, rc->code, tally.by_code[at], tally.paid_by_code[at]);
  }
  // Two-digit codes outside the table are counted with the other codes.
  for (std::size_t i = 0; i < kTwoDigitCodes; ++i) {
    // The index is spelled as its two digits, so 7 becomes "07", to look it up in the table.
    const char code[3] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), 0};
    if (kvpay_return_code_find(code) == nullptr) unlisted_cents += tally.paid_by_code[i];
  }
  if (unlisted != 0) append_code(out, "other", unlisted, unlisted_cents);
  char time[32];
  std::snprintf(time, sizeof time, "%.3f", seconds);
  out += "],";
  if (!more.empty()) out += std::string(more) + ",";
  out += "\"seconds\":" + std::string(time) + "}\n";
  return out;
}

}  // namespace kvpay::cli
