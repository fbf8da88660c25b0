#include "control/edits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

namespace kvpay::detail {

constexpr std::array<std::string_view, 35> ExcludedGroupCodes = {
    "004", "005", "107", "109", "112", "115", "116", "209", "214", "215", "221", "222",
    "231", "400", "434", "435", "436", "437", "438", "456", "457", "458", "459", "460",
    "469", "470", "472", "474", "478", "483", "514", "516", "517", "526", "527"};

namespace {

// A 3-character group code as one integer, first character highest, so that
// the integers order as the codes do byte by byte.
constexpr std::uint32_t group_key(std::string_view code) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[2]));
}

// The keys of ExcludedGroupCodes, for a binary search; the list is ascending.
constexpr auto kExcludedKeys = [] {
  std::array<std::uint32_t, ExcludedGroupCodes.size()> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = group_key(ExcludedGroupCodes[i]);
  return keys;
}();
static_assert(std::adjacent_find(kExcludedKeys.begin(), kExcludedKeys.end(),
                                 std::greater_equal<>()) == kExcludedKeys.end(),
              "ExcludedGroupCodes must be strictly ascending");

}  // namespace

bool is_excluded_group_code(std::string_view group_code) {
  return std::binary_search(kExcludedKeys.begin(), kExcludedKeys.end(), group_key(group_code));
}

namespace {

bool provider_excluded(const Call& c) { return c.equals(provider::exclusion_indicator, "Y"); }

bool group_code_invalid(const Call& c) {
  const std::uint32_t key = group_key(c.text(claim::group_code));
  return key < group_key("001") || key > group_key("579") ||
         is_excluded_group_code(c.text(claim::group_code));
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
