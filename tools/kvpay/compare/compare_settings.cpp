/*
 * Turns the two command-line choices of a comparison into the settings it runs with, and decides
 * whether a given difference still counts as agreement. Both parsers return an empty string on
 * success; on failure they return a message and leave their output argument as it was. A tolerance
 * is kept as an integer and a number of decimals, so the final test rescales both sides exactly
 * and never rounds.
 */
#include "compare/compare_settings.h"

#include "common/decimal_text.h"
#include "common/messages.h"
#include "common/name_list.h"
#include "compare/compare_rows.h"

namespace kvpay::cli {
namespace {

// Eighteen digits make at most 10^18 - 1, which fits std::int64_t, so adding up the digits in
// parse_tolerance cannot overflow.
constexpr int kMaxToleranceDigits = 18;

__int128 power_of_ten(int n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

CompareSettings::CompareSettings() : compared(compared_columns().size(), true) {}

std::string choose_fields(std::string_view list, CompareSettings& settings) {
  const auto& columns = compared_columns();
  std::vector<std::size_t> named;
  const std::string problem =
      choose_names(list, "output field", "kvpay columns lists them", named,
                   [&](std::string_view name, std::size_t& found) {
                     for (found = 0; found < columns.size(); ++found)
                       if (columns[found].field != nullptr && columns[found].name == name)
                         return true;
                     return false;
                   });
  if (!problem.empty()) return "--fields: " + problem;
  std::vector<bool> chosen(columns.size(), false);
  // The id has no field and cannot be named in the list, so it is switched on here; otherwise
  // --fields would turn off its check.
  for (std::size_t i = 0; i < columns.size(); ++i) chosen[i] = columns[i].field == nullptr;
  for (std::size_t i : named) chosen[i] = true;
  settings.compared = std::move(chosen);
  settings.fields_chosen = true;
  return {};
}

std::string parse_tolerance(std::string_view text, Tolerance& tolerance) {
  const std::string problem = "--tolerance: " + quoted(text) +
                              " is not an amount (digits with at most one point, such as 0.01)";
  std::int64_t units = 0;
  int digits = 0, decimals = 0;
  bool point = false;
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      // Leading zeros and decimals count towards the limit too.
      if (++digits > kMaxToleranceDigits)
        return "--tolerance: " + quoted(text) + " has more than 18 digits";
      // For "0.05" units ends at 5 and decimals at 2.
      units = units * 10 + (c - '0');
      decimals += point ? 1 : 0;
    } else {
      return problem;
    }
  }
  // Catches an empty text and a lone point.
  if (digits == 0) return problem;
  tolerance.units = units;
  tolerance.decimals = decimals;
  tolerance.text = scaled_text(units, decimals);  // as a JSON number: "0.5" for ".5"
  return {};
}

bool within(const Tolerance& tolerance, std::int64_t difference, int decimals) {
  // Both at the larger of the two scales; an __int128 holds 18 digits times
  // any power of ten a field's scale can add.
  const int scale = tolerance.decimals > decimals ? tolerance.decimals : decimals;
  // A difference of 3 at two decimals against 0.5 (5 units, one decimal) compares 3 with 50.
  const __int128 d = static_cast<__int128>(difference) * power_of_ten(scale - decimals);
  const __int128 t =
      static_cast<__int128>(tolerance.units) * power_of_ten(scale - tolerance.decimals);
  return d <= t;
}

}  // namespace kvpay::cli
