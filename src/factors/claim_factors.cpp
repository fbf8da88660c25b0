#include "factors/claim_factors.h"

#include <string_view>

#include "factors/code_key.h"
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

const std::array<std::uint8_t, 23> DayScaleTable = {
    0,                                                    // unused: entries count from 1
    0,                                                    // entry 1: the claim's first-day factor
    112, 108, 105, 104, 102, 101, 101, 100, 100, 99, 99,  // entries 2 to 12
    99,  99,  98,  97,  97,  96,  95,  95,  95,  92,      // entries 13 to 22
};

namespace {

constexpr int kGroupFactorAt = 4;
constexpr int kPrincipalKeyWidth = 7;
constexpr int kPrincipalFactorAt = 8;
static_assert(kPrincipalKeyWidth == kCodeChars);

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

// The entry and row for each three-digit value.
constexpr auto kGroupEntryByNumber = three_digit_table<std::uint8_t>(group_entry_by_scan);
constexpr auto kAgeRowByNumber = three_digit_table<std::uint8_t>(age_row_by_scan);

// The index over PrincipalCodeFactorTable: a hash table of 64 slots, each
// entry's key (code_key.h, its first 7 characters) in the slot that the top
// bits of key * multiplier pick, with its entry number. The multiplier is
// found at compile time as the first of a fixed sequence that gives every
// key a slot of its own, so a code is an entry exactly when its slot holds
// its key. An empty slot holds a key no 7 characters have.
constexpr int kPrincipalSlotBits = 6;
constexpr std::size_t kPrincipalSlots = std::size_t{1} << kPrincipalSlotBits;
constexpr CodeKey kNoCode = ~CodeKey{0};
static_assert(kNoCode > kKeyMask);

constexpr unsigned principal_slot(CodeKey key, std::uint64_t multiplier) {
  return static_cast<unsigned>((key * multiplier) >> (64 - kPrincipalSlotBits));
}
constexpr CodeKey principal_key(std::size_t i) {
  return code_key(PrincipalCodeFactorTable[i].substr(0, kPrincipalKeyWidth));
}

constexpr bool principal_codes_distinct() {
  for (std::size_t i = 0; i < PrincipalCodeFactorTable.size(); ++i)
    for (std::size_t j = i + 1; j < PrincipalCodeFactorTable.size(); ++j)
      if (principal_key(i) == principal_key(j)) return false;
  return true;
}
static_assert(principal_codes_distinct(), "PrincipalCodeFactorTable lists a code twice");

constexpr bool slots_apart(std::uint64_t multiplier) {
  std::uint64_t taken = 0;
  static_assert(kPrincipalSlots <= 64);
  for (std::size_t i = 0; i < PrincipalCodeFactorTable.size(); ++i) {
    const std::uint64_t bit = std::uint64_t{1} << principal_slot(principal_key(i), multiplier);
    if (taken & bit) return false;
    taken |= bit;
  }
  return true;
}

constexpr std::uint64_t kPrincipalMultiplier = [] {
  std::uint64_t m = 0x9E3779B97F4A7C15;
  for (int tries = 0; tries < 1000000; ++tries, m = m * 6364136223846793005 + 1442695040888963407)
    if (slots_apart(m | 1)) return m | 1;
  return std::uint64_t{0};
}();
static_assert(kPrincipalMultiplier != 0, "no multiplier keeps the principal codes apart");

struct PrincipalSlots {
  std::array<CodeKey, kPrincipalSlots> key;
  std::array<std::uint8_t, kPrincipalSlots> entry;  // 1-based, in table order
};
constexpr PrincipalSlots kPrincipalIndex = [] {
  PrincipalSlots t{};
  t.key.fill(kNoCode);
  for (std::size_t i = 0; i < PrincipalCodeFactorTable.size(); ++i) {
    const unsigned s = principal_slot(principal_key(i), kPrincipalMultiplier);
    t.key[s] = principal_key(i);
    t.entry[s] = static_cast<std::uint8_t>(i + 1);
  }
  return t;
}();

}  // namespace

FactorChoice group_factor_lookup(const char* group_code) {
  const unsigned n = three_digit_number(group_code);
  const int entry = n != kNotThreeDigits ? kGroupEntryByNumber[n] : group_entry_by_scan(group_code);
  if (entry == 0) return {nullptr, 0};
  return {GroupFactorTable[entry - 1].data() + kGroupFactorAt, entry};
}

FactorChoice principal_factor_lookup(const char* principal_code) {
  const CodeKey key = load_code_followed(principal_code);
  const unsigned s = principal_slot(key, kPrincipalMultiplier);
  if (kPrincipalIndex.key[s] != key) return {"100", 0};
  const int entry = kPrincipalIndex.entry[s];
  return {PrincipalCodeFactorTable[entry - 1].data() + kPrincipalFactorAt, entry};
}

FactorChoice age_factor_step(const char* age) {
  const unsigned n = three_digit_number(age);
  const int row = n != kNotThreeDigits ? kAgeRowByNumber[n] : age_row_by_scan(age);
  return {AgeFactorScale[row - 1].factor, row};
}

const char* first_day_factor_step(char first_day_indicator, char first_day_code) {
  if (first_day_code == 'D') return "119";
  return first_day_indicator == 'Y' ? "131" : "119";
}

}  // namespace kvpay::detail
