#include "factors/claim_factors.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "factors/code_key.h"

namespace kvpay::detail {
namespace {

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

constexpr int kGroupKeyWidth = 3;
constexpr int kGroupFactorAt = 4;
constexpr int kPrincipalKeyWidth = 7;
constexpr int kPrincipalFactorAt = 8;
static_assert(kPrincipalKeyWidth == kCodeChars);

// The search index over PrincipalCodeFactorTable: the key of each entry's
// first 7 characters (code_key.h) with its entry number, sorted by key.
struct PrincipalKey {
  CodeKey key;
  int entry;  // 1-based, in table order
};
constexpr auto kPrincipalIndex = [] {
  std::array<PrincipalKey, PrincipalCodeFactorTable.size()> index{};
  for (std::size_t i = 0; i < index.size(); ++i)
    index[i] = {code_key(PrincipalCodeFactorTable[i].substr(0, kPrincipalKeyWidth)),
                static_cast<int>(i + 1)};
  std::sort(index.begin(), index.end(),
            [](const PrincipalKey& a, const PrincipalKey& b) { return a.key < b.key; });
  return index;
}();
// With every key listed once, the entry found is the first in table order.
static_assert(std::adjacent_find(kPrincipalIndex.begin(), kPrincipalIndex.end(),
                                 [](const PrincipalKey& a, const PrincipalKey& b) {
                                   return a.key == b.key;
                                 }) == kPrincipalIndex.end(),
              "PrincipalCodeFactorTable lists a code twice");

}  // namespace

const std::array<AgeRow, 9> AgeFactorScale = {{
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
    0,    // unused: entries count from 1
    0,    // entry 1: the claim's first-day factor
    112, 108, 105, 104, 102, 101, 101, 100, 100, 99, 99,  // entries 2 to 12
    99,  99,  98,  97,  97,  96,  95,  95,  95,  92,      // entries 13 to 22
};

FactorChoice group_factor_lookup(const char* group_code) {
  for (std::size_t i = 0; i < GroupFactorTable.size(); ++i)
    if (std::memcmp(GroupFactorTable[i].data(), group_code, kGroupKeyWidth) == 0)
      return {GroupFactorTable[i].data() + kGroupFactorAt, static_cast<int>(i + 1)};
  return {nullptr, 0};
}

FactorChoice principal_factor_lookup(const char* principal_code) {
  const CodeKey key = load_code(principal_code);
  const auto* found =
      std::lower_bound(kPrincipalIndex.begin(), kPrincipalIndex.end(), key,
                       [](const PrincipalKey& k, CodeKey wanted) { return k.key < wanted; });
  if (found == kPrincipalIndex.end() || found->key != key) return {"100", 0};
  return {PrincipalCodeFactorTable[found->entry - 1].data() + kPrincipalFactorAt, found->entry};
}

FactorChoice age_factor_step(const char* age) {
  for (std::size_t i = 0; i + 1 < AgeFactorScale.size(); ++i)
    if (std::memcmp(age, AgeFactorScale[i].below, 3) < 0)
      return {AgeFactorScale[i].factor, static_cast<int>(i + 1)};
  return {AgeFactorScale.back().factor, static_cast<int>(AgeFactorScale.size())};
}

const char* first_day_factor_step(char first_day_indicator, char first_day_code) {
  if (first_day_code == 'D') return "119";
  return first_day_indicator == 'Y' ? "131" : "119";
}

}  // namespace kvpay::detail
