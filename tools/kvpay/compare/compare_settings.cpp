#include "compare/compare_settings.h"

#include "common/decimal_text.h"
#include "common/messages.h"
#include "compare/compare_rows.h"

namespace kvpay::cli {
namespace {

constexpr int kMaxToleranceDigits = 18;

__int128 power_of_ten(int n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

std::string field_names() {
  std::string names;
  for (const ComparedColumn& c : compared_columns()) {
    if (c.field == nullptr) continue;
    if (!names.empty()) names += ", ";
    names += c.name;
  }
  return names;
}

}  // namespace

CompareSettings::CompareSettings() : compared(compared_columns().size(), true) {}

std::string choose_fields(std::string_view list, CompareSettings& settings) {
  const auto& columns = compared_columns();
  std::vector<bool> chosen(columns.size(), false);
  for (std::size_t i = 0; i < columns.size(); ++i) chosen[i] = columns[i].field == nullptr;
  std::vector<bool> named(columns.size(), false);
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    std::size_t found = columns.size();
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i].field != nullptr && columns[i].name == name) found = i;
    if (name.empty()) return "--fields: an empty field name";
    if (found == columns.size())
      return "--fields: " + quoted(name) + " is not an output field; the fields are " +
             field_names();
    if (named[found]) return "--fields: " + quoted(name) + " is named twice";
    named[found] = chosen[found] = true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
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
      if (++digits > kMaxToleranceDigits)
        return "--tolerance: " + quoted(text) + " has more than 18 digits";
      units = units * 10 + (c - '0');
      decimals += point ? 1 : 0;
    } else {
      return problem;
    }
  }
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
  const __int128 d = static_cast<__int128>(difference) * power_of_ten(scale - decimals);
  const __int128 t =
      static_cast<__int128>(tolerance.units) * power_of_ten(scale - tolerance.decimals);
  return d <= t;
}

}  // namespace kvpay::cli
