#include "control/edits.h"

#include <algorithm>
#include <cstring>

namespace kvpay::detail {

const std::array<const char*, 35> ExcludedGroupCodes = {
    "004", "005", "107", "109", "112", "115", "116", "209", "214", "215", "221", "222",
    "231", "400", "434", "435", "436", "437", "438", "456", "457", "458", "459", "460",
    "469", "470", "472", "474", "478", "483", "514", "516", "517", "526", "527"};

bool is_excluded_group_code(std::string_view group_code) {
  return std::any_of(ExcludedGroupCodes.begin(), ExcludedGroupCodes.end(),
                     [&](const char* code) { return group_code == code; });
}

namespace {

bool provider_excluded(const Call& c) { return c.equals(provider::exclusion_indicator, "Y"); }

bool group_code_invalid(const Call& c) {
  const std::string_view code = c.text(claim::group_code);
  return code < "001" || code > "579" || is_excluded_group_code(code);
}

// Text comparison of the 8-byte dates: equal dates pass.
bool dates_out_of_order(const Call& c) {
  const std::string_view claim_date = c.text(claim::claim_date);
  return claim_date < c.text(provider::effective_date) ||
         c.text(wage_index::effective_date) > claim_date;
}

bool numeric_and_nonzero(const Call& c, const Field& f) {
  return kvpay::detail::is_numeric(c.record_of(f), f) && c.units(f) != 0;
}
bool day_count_invalid(const Call& c) { return !numeric_and_nonzero(c, claim::day_count); }
bool age_invalid(const Call& c) { return !numeric_and_nonzero(c, claim::age); }

bool blend_indicator_invalid(const Call& c) {
  const char b = c.text(provider::blend_indicator)[0];
  return b < '1' || b > '4';
}

}  // namespace

const std::array<Edit, 6> kEdits = {{
    {"53", "provider exclusion indicator is not 'Y'", provider_excluded},
    {"54", "group code between 001 and 579 and not excluded", group_code_invalid},
    {"55", "provider date <= claim date, area index date <= claim date", dates_out_of_order},
    {"56", "day count numeric and not zero", day_count_invalid},
    {"57", "age numeric and not zero", age_invalid},
    {"58", "blend indicator 1, 2, 3 or 4", blend_indicator_invalid},
}};

}  // namespace kvpay::detail
