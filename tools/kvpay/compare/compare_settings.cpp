/*
 * Turns the text of the field and tolerance options into the settings that compare_calls consults
 * for each field. Both parsers return an empty string on success, and on a problem they return its
 * message before changing their output argument. A tolerance stays an exact integer with a scale
 * throughout, so no floating-point rounding can tip a comparison.
 */
#include "compare/compare_settings.h"

#include "common/messages.h"
#include "common/name_list.h"
#include "common/scaled_decimal.h"
#include "compare/compare_rows.h"

namespace kvpay::cli {
namespace {

// Digits a tolerance may have: few enough for 64 bits.
constexpr std::size_t kMaxToleranceDigits = 18;

}  // namespace

CompareSettings::CompareSettings() : compared(compared_columns().size(), true) {}

std::string choose_fields(std::string_view list, CompareSettings& settings) {
  const auto& columns = compared_columns();
  std::vector<std::size_t> named;
  const std::string problem =
      choose_names(list, "output field", "kvpay columns lists them", named,
                   [&](std::string_view name, std::size_t& found) {
                     // On success found is left at the matching column's index. The id has no
                     // field and is passed over, so naming it is reported like an unknown name.
                     for (found = 0; found < columns.size(); ++found)
                       if (columns[found].field != nullptr && columns[found].name == name)
                         return true;
                     return false;
                   });
  if (!problem.empty()) return "--fields: " + problem;
  std::vector<bool> chosen(columns.size(), false);
  // Starts with the id alone and then adds the named columns, so their order in the list has no
  // effect.
  for (std::size_t i = 0; i < columns.size(); ++i) chosen[i] = columns[i].field == nullptr;
  for (std::size_t i : named) chosen[i] = true;
  settings.compared = std::move(chosen);
  settings.fields_chosen = true;
  return {};
}

std::string parse_tolerance(std::string_view text, Tolerance& tolerance) {
  const DecimalReading read = ScaledDecimal::read(text, {.sign = false,
                                                         .whole = kMaxToleranceDigits,
                                                         .decimals = kMaxToleranceDigits,
                                                         .digits = kMaxToleranceDigits});
  if (read.problem == DecimalProblem::too_many_digits)
    return "--tolerance: " + quoted(text) + " has more than 18 digits";
  if (!read)
    return "--tolerance: " + quoted(text) +
           " is not an amount (digits with at most one point, such as 0.01)";
  // At most 18 digits means a value below 10^18, which the 64-bit cast holds without loss. "0.01"
  // becomes 1 unit at 2 decimals.
  tolerance.units = static_cast<std::int64_t>(read.value.units);
  tolerance.decimals = read.value.scale;
  tolerance.text = read.value.text();  // as a JSON number: "0.5" for ".5"
  return {};
}

bool within(const Tolerance& tolerance, std::int64_t difference, int decimals) {
  // Both at the larger of the two scales; an __int128 holds 18 digits times
  // any power of ten a field's scale can add.
  const int scale = tolerance.decimals > decimals ? tolerance.decimals : decimals;
  // Scaling only ever goes up, so nothing is rounded, and the limit itself still counts as
  // agreement. For a tolerance of 0.5 and a field with 2 decimals, both go to scale 2: a
  // difference of 50 units passes against 50, and 51 does not.
  return ScaledDecimal{difference, decimals}.units_at(scale) <=
         ScaledDecimal{tolerance.units, tolerance.decimals}.units_at(scale);
}

}  // namespace kvpay::cli
