#include "factors/claim_factors.h"

#include <string_view>

#include "factors/code_key.h"
#include "factors/code_slots.h"
#include "factors/three_char_codes.h"

namespace kvpay::detail {

// GroupFactorTable: 15 entries of 7 bytes, a 3-character key, a blank and a
// 3-digit factor, in table order.
constexpr std::array<std::string_view, 15> GroupFactorTable = {
    "012 105", "023 107", "424 122", "425 105", "426 099", "427 102", "428 102", "429 103",
    "430 100", "431 099", "432 092", "433 097", "521 102", "522 098", "523 088"};

// PrincipalCodeFactorTable: 26 entries of 11 bytes, an 8-character code
// left-justified and padded with blanks, then a 3-digit factor. The search
// compares the first 7 characters of the code.
constexpr std::array<std::string_view, 26> PrincipalCodeFactorTable = {
    "2900    103", "29010   103", "29011   103", "29012   103", "29013   103", "29020   103",
    "29021   103", "2903    103", "29040   103", "29041   103", "29042   103", "29043   103",
    "2908    103", "2909    103", "2930    105", "2931    105", "29381   103", "29382   103",
    "29383   103", "29384   103", "29389   103", "2939    105", "2940    103", "29410   103",
    "29411   103", "30789   102"};

constexpr std::array<AgeRow, 9> AgeFactorScale = {{
    {"045", "100"},
    {"050", "101"},
    {"055", "102"},
    {"060", "104"},
    {"065", "107"},
    {"070", "110"},
    {"075", "113"},
    {"080", "115"},
    {nullptr, "117"},
}};

namespace {

constexpr int kGroupFactorAt = 4;
constexpr int kPrincipalFactorAt = 8;

// The searches as they are defined, on the tables as listed. The lookups
// below answer from indexes built from these.

// The first GroupFactorTable entry whose key is the 3 bytes at code, or 0.
constexpr int group_entry_by_scan(const char* code) {
  for (std::size_t i = 0; i < GroupFactorTable.size(); ++i)
    if (three_char_key(GroupFactorTable[i].data()) == three_char_key(code))
      return static_cast<int>(i + 1);
  return 0;
}

// The first AgeFactorScale row whose threshold the 3 bytes at age are below
// (byte by byte), or the last row.
constexpr int age_row_by_scan(const char* age) {
  for (std::size_t i = 0; i + 1 < AgeFactorScale.size(); ++i)
    if (three_char_key(age) < three_char_key(AgeFactorScale[i].below))
      return static_cast<int>(i + 1);
  return static_cast<int>(AgeFactorScale.size());
}

// The value in hundredths of a listed 3-digit factor.
constexpr int factor_units(const char* digits) {
  return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
}
constexpr bool all_digits(const char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  return true;
}

constexpr const char* kNoPrincipalFactor = "100";

// The choice each lookup gives for each entry or row, the factor's value
// read from the table once, at compile time; index 0 is the choice when no
// entry matches.
constexpr auto kGroupChoices = [] {
  std::array<FactorChoice, GroupFactorTable.size() + 1> c{};
  c[0] = {nullptr, 0, 0};
  for (std::size_t i = 0; i < GroupFactorTable.size(); ++i) {
    const char* f = GroupFactorTable[i].data() + kGroupFactorAt;
    c[i + 1] = {f, static_cast<int>(i + 1), factor_units(f)};
  }
  return c;
}();
constexpr auto kPrincipalChoices = [] {
  std::array<FactorChoice, PrincipalCodeFactorTable.size() + 1> c{};
  c[0] = {kNoPrincipalFactor, 0, factor_units(kNoPrincipalFactor)};
  for (std::size_t i = 0; i < PrincipalCodeFactorTable.size(); ++i) {
    const char* f = PrincipalCodeFactorTable[i].data() + kPrincipalFactorAt;
    c[i + 1] = {f, static_cast<int>(i + 1), factor_units(f)};
  }
  return c;
}();
constexpr auto kAgeChoices = [] {
  std::array<FactorChoice, AgeFactorScale.size() + 1> c{};
  for (std::size_t i = 0; i < AgeFactorScale.size(); ++i)
    c[i + 1] = {AgeFactorScale[i].factor, static_cast<int>(i + 1),
                factor_units(AgeFactorScale[i].factor)};
  return c;
}();
constexpr bool factors_are_digits() {
  for (std::string_view e : GroupFactorTable)
    if (!all_digits(e.data() + kGroupFactorAt, 3)) return false;
  for (std::string_view e : PrincipalCodeFactorTable)
    if (!all_digits(e.data() + kPrincipalFactorAt, 3)) return false;
  for (const AgeRow& r : AgeFactorScale)
    if (!all_digits(r.factor, 3)) return false;
  return all_digits(kNoPrincipalFactor, 3);
}
static_assert(factors_are_digits(), "a listed factor is not 3 digits");

// The entry and row for each three-digit value.
constexpr auto kGroupEntryByNumber = three_digit_table<std::uint8_t>(group_entry_by_scan);
constexpr auto kAgeRowByNumber = three_digit_table<std::uint8_t>(age_row_by_scan);

// The index over PrincipalCodeFactorTable: the key of each entry's first 7
// characters (code_key.h), in a table of 64 slots (code_slots.h).
constexpr auto kPrincipalKeys = [] {
  std::array<CodeKey, PrincipalCodeFactorTable.size()> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i)
    keys[i] = code_key(PrincipalCodeFactorTable[i].substr(0, kCodeChars));
  return keys;
}();
constexpr CodeSlots<kPrincipalKeys.size(), 6> kPrincipalIndex(kPrincipalKeys);
// Built only when every code is listed once; then the entry found is the
// first in table order.
static_assert(
    kPrincipalIndex.built(),
    "PrincipalCodeFactorTable lists a code twice, or no multiplier keeps its codes apart");

}  // namespace

FactorChoice group_factor_lookup(const char* group_code) {
  const unsigned n = three_digit_number(group_code);
  const int entry = n != kNotThreeDigits ? kGroupEntryByNumber[n] : group_entry_by_scan(group_code);
  return kGroupChoices[entry];
}

FactorChoice principal_factor_lookup(const char* principal_code) {
  const int entry = kPrincipalIndex.find(load_code_followed(principal_code));
  return kPrincipalChoices[entry];
}

FactorChoice age_factor_lookup(const char* age) {
  const unsigned n = three_digit_number(age);
  const int row = n != kNotThreeDigits ? kAgeRowByNumber[n] : age_row_by_scan(age);
  return kAgeChoices[row];
}

const char* first_day_factor_lookup(char first_day_indicator, char first_day_code) {
  if (first_day_code == 'D') return "119";
  return first_day_indicator == 'Y' ? "131" : "119";
}

}  // namespace kvpay::detail
