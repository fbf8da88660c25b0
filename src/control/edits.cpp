#include "control/edits.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "factors/code_key.h"
#include "factors/three_char_codes.h"
#include "kvpay/kvpay.h"

namespace kvpay::detail {

constexpr std::array<std::string_view, 35> ExcludedGroupCodes = {
    "004", "005", "107", "109", "112", "115", "116", "209", "214", "215", "221", "222",
    "231", "400", "434", "435", "436", "437", "438", "456", "457", "458", "459", "460",
    "469", "470", "472", "474", "478", "483", "514", "516", "517", "526", "527"};

namespace {

// The keys of ExcludedGroupCodes (three_char_codes.h), for a binary search;
// the list is ascending.
constexpr auto kExcludedKeys = [] {
  std::array<std::uint32_t, ExcludedGroupCodes.size()> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i)
    keys[i] = three_char_key(ExcludedGroupCodes[i].data());
  return keys;
}();
static_assert(std::adjacent_find(kExcludedKeys.begin(), kExcludedKeys.end(),
                                 std::greater_equal<>()) == kExcludedKeys.end(),
              "ExcludedGroupCodes must be strictly ascending");

// The definitions of the group-code tests, on the 3 bytes at p.
constexpr bool listed_as_excluded(const char* p) {
  return std::binary_search(kExcludedKeys.begin(), kExcludedKeys.end(), three_char_key(p));
}
constexpr bool outside_group_range_or_excluded(const char* p) {
  const std::uint32_t key = three_char_key(p);
  return key < three_char_key("001") || key > three_char_key("579") || listed_as_excluded(p);
}

// The same answer for the thousand three-digit codes, one bit each.
constexpr auto kInvalidDigits = ThreeDigitSet::of(outside_group_range_or_excluded);

}  // namespace

// The edits, inlined where they run together (first_failed_edit); kEdits
// also holds their addresses for a traced run.
namespace {

[[gnu::always_inline]] inline bool provider_excluded(const Call& c) {
  return c.equals(provider::exclusion_indicator, "Y");
}

[[gnu::always_inline]] inline bool group_code_invalid(const Call& c) {
  const char* code = c.text(claim::group_code).data();
  const unsigned n = three_digit_number(code);
  return n != kNotThreeDigits ? kInvalidDigits.contains(n) : outside_group_range_or_excluded(code);
}

// Text comparison of the 8-byte dates (as integers that order as the bytes
// do): equal dates pass.
static_assert(claim::claim_date.width == 8 && provider::effective_date.width == 8 &&
              wage_index::effective_date.width == 8);
[[gnu::always_inline]] inline bool dates_out_of_order(const Call& c) {
  const std::uint64_t claim_date = load_ordered_eight(c.text(claim::claim_date).data());
  return claim_date < load_ordered_eight(c.text(provider::effective_date).data()) ||
         load_ordered_eight(c.text(wage_index::effective_date).data()) > claim_date;
}

// A digit field is zero when every byte is '0'.
constexpr std::string_view kZeros = "000000000000000000";
[[gnu::always_inline]] inline bool numeric_and_nonzero(const Call& c, const Field& f) {
  return kvpay::detail::is_numeric(c.record_of(f), f) && !c.equals(f, kZeros);
}
static_assert(claim::day_count.width <= kZeros.size() && claim::age.width <= kZeros.size());
[[gnu::always_inline]] inline bool day_count_invalid(const Call& c) {
  return !numeric_and_nonzero(c, claim::day_count);
}
[[gnu::always_inline]] inline bool age_invalid(const Call& c) {
  return !numeric_and_nonzero(c, claim::age);
}

[[gnu::always_inline]] inline bool blend_indicator_invalid(const Call& c) {
  const char b = c.text(provider::blend_indicator)[0];
  return b < '1' || b > '4';
}

}  // namespace

constexpr std::array<Edit, 6> kEdits = {{
    {KVPAY_RC_PROVIDER_EXCLUDED, "provider exclusion indicator is not 'Y'", provider_excluded},
    {KVPAY_RC_GROUP_CODE, "group code between 001 and 579 and not excluded", group_code_invalid},
    {KVPAY_RC_DATES, "provider date <= claim date, area index date <= claim date",
     dates_out_of_order},
    {KVPAY_RC_DAY_COUNT, "day count numeric and not zero", day_count_invalid},
    {KVPAY_RC_AGE, "age numeric and not zero", age_invalid},
    {KVPAY_RC_BLEND_INDICATOR, "blend indicator 1, 2, 3 or 4", blend_indicator_invalid},
}};

// The edits of kEdits in its order, each called directly (the table is a
// constant), so that the compiler can inline them.
const char* first_failed_edit(const Call& call) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    const char* code = nullptr;
    (void)((kEdits[I].fails(call) ? (code = kEdits[I].code, true) : false) || ...);
    return code;
  }
  (std::make_index_sequence<kEdits.size()>());
}

}  // namespace kvpay::detail
