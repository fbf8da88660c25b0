// The claim factors: age scale, group and principal-code tables, first-day
// factor.
#include "factors/claim_factors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace kvpay::test {
namespace {

using detail::FactorChoice;

struct AgeCase {
  const char* age;
  const char* factor;
  int row;
};

TEST(AgeFactorLookup, FirstThresholdTheAgeIsBelow) {
  // Each threshold and the age just below it; the scale holds "104" below
  // "060" and "107" below "065".
  const AgeCase cases[] = {
      {"000", "100", 1}, {"001", "100", 1}, {"044", "100", 1}, {"045", "101", 2}, {"049", "101", 2},
      {"050", "102", 3}, {"054", "102", 3}, {"055", "104", 4}, {"059", "104", 4}, {"060", "107", 5},
      {"064", "107", 5}, {"065", "110", 6}, {"069", "110", 6}, {"070", "113", 7}, {"074", "113", 7},
      {"075", "115", 8}, {"079", "115", 8}, {"080", "117", 9}, {"081", "117", 9}, {"999", "117", 9},
  };
  for (const AgeCase& c : cases) {
    const FactorChoice got = detail::age_factor_lookup(c.age);
    EXPECT_STREQ(std::string(got.factor, 3).c_str(), c.factor) << c.age;
    EXPECT_EQ(got.entry, c.row) << c.age;
    // The row reported is the one whose factor was taken.
    EXPECT_EQ(detail::AgeFactorScale[got.entry - 1].factor, got.factor) << c.age;
  }
}

struct LookupCase {
  std::string key;  // the bytes the lookup reads, and one more
  const char* factor;
  int entry;
};

TEST(GroupFactorLookup, HitsAndMisses) {
  const LookupCase cases[] = {
      {"012", "105", 1},   {"023", "107", 2},   {"424", "122", 3},
      {"430", "100", 9},   {"432", "092", 11},  {"521", "102", 13},
      {"523", "088", 15},  {"012X", "105", 1},  // only 3 bytes take part
      {"100", nullptr, 0}, {"   ", nullptr, 0}, {"12 ", nullptr, 0},
      {" 12", nullptr, 0}, {"524", nullptr, 0}, {"011", nullptr, 0},
      {"42 ", nullptr, 0},
  };
  for (const LookupCase& c : cases) {
    const FactorChoice got = detail::group_factor_lookup(c.key.c_str());
    EXPECT_EQ(got.entry, c.entry) << c.key;
    if (c.factor == nullptr)
      EXPECT_EQ(got.factor, nullptr) << c.key;
    else
      EXPECT_EQ(std::string(got.factor, 3), c.factor) << c.key;
  }
}

TEST(PrincipalFactorLookup, SevenCharactersLeftJustified) {
  const LookupCase cases[] = {
      {"2900   ", "103", 1},   {"29010  ", "103", 2},  {"2903   ", "103", 8},
      {"2930   ", "105", 15},  {"2931   ", "105", 16}, {"29389  ", "103", 21},
      {"2939   ", "105", 22},  {"29411  ", "103", 25}, {"30789  ", "102", 26},
      {"30789  9", "102", 26},  // the byte after the 7 characters does not count
      {"   2900", "100", 0},    // right-justified: no entry
      {"2900  1", "100", 0},   {"290    ", "100", 0},  {"29001  ", "100", 0},
      {"2939", "100", 0},  // shorter than 7: the terminator differs from a blank
      {"       ", "100", 0},   {"30790  ", "100", 0},
  };
  for (const LookupCase& c : cases) {
    std::string key = c.key;
    key.resize(8, '\0');
    const FactorChoice got = detail::principal_factor_lookup(key.data());
    EXPECT_EQ(std::string(got.factor, 3), c.factor) << c.key;
    EXPECT_EQ(got.entry, c.entry) << c.key;
  }
}

// Every 3-byte value (digits or not, any byte 0x00 to 0xFF), as a table
// lookup reads it.
template <class Check>
void for_every_three_bytes(Check check) {
  char bytes[4] = {};
  for (std::uint32_t v = 0; v < (1u << 24); ++v) {
    bytes[0] = static_cast<char>(v >> 16);
    bytes[1] = static_cast<char>(v >> 8);
    bytes[2] = static_cast<char>(v);
    if (!check(bytes)) {
      ADD_FAILURE() << "bytes " << std::hex << v;
      return;
    }
  }
}

// The searches as the tables define them, by a byte comparison of the
// listed text.
FactorChoice group_by_scan(const char* code) {
  for (std::size_t i = 0; i < detail::GroupFactorTable.size(); ++i)
    if (std::memcmp(detail::GroupFactorTable[i].data(), code, 3) == 0)
      return {detail::GroupFactorTable[i].data() + 4, static_cast<int>(i + 1)};
  return {nullptr, 0};
}
FactorChoice age_by_scan(const char* age) {
  for (std::size_t i = 0; i + 1 < detail::AgeFactorScale.size(); ++i)
    if (std::memcmp(age, detail::AgeFactorScale[i].below, 3) < 0)
      return {detail::AgeFactorScale[i].factor, static_cast<int>(i + 1)};
  return {detail::AgeFactorScale.back().factor, 9};
}
FactorChoice principal_by_scan(const char* code) {
  for (std::size_t i = 0; i < detail::PrincipalCodeFactorTable.size(); ++i)
    if (std::memcmp(detail::PrincipalCodeFactorTable[i].data(), code, 7) == 0)
      return {detail::PrincipalCodeFactorTable[i].data() + 8, static_cast<int>(i + 1)};
  return {"100", 0};
}
// The same factor from the same entry; the value given is the factor's
// digits (0 without a factor).
bool same(FactorChoice got, FactorChoice want) {
  if (got.entry != want.entry) return false;
  if (got.factor == nullptr || want.factor == nullptr)
    return got.factor == want.factor && got.units == 0;
  return std::memcmp(got.factor, want.factor, 3) == 0 &&
         got.units ==
             (got.factor[0] - '0') * 100 + (got.factor[1] - '0') * 10 + (got.factor[2] - '0');
}

TEST(GroupFactorLookup, EveryThreeByteCodeAsTheTableScan) {
  for_every_three_bytes([](const char* code) {
    return same(detail::group_factor_lookup(code), group_by_scan(code));
  });
}

TEST(AgeFactorLookup, EveryThreeByteAgeAsTheScaleScan) {
  for_every_three_bytes(
      [](const char* age) { return same(detail::age_factor_lookup(age), age_by_scan(age)); });
}

TEST(PrincipalFactorLookup, EveryCodeAndItsNeighboursAsTheTableScan) {
  // Each listed code with each of its 7 bytes replaced by every byte value
  // (the listed code itself among them), then random codes; the 8th byte
  // varies and takes no part.
  std::mt19937_64 random(42);
  auto check = [&](std::string code) {
    code.resize(8);
    code[7] = static_cast<char>(random());
    const FactorChoice got = detail::principal_factor_lookup(code.data());
    const FactorChoice want = principal_by_scan(code.data());
    EXPECT_TRUE(same(got, want)) << code.substr(0, 7) << ": entry " << got.entry << ", want "
                                 << want.entry;
    return want.entry;
  };
  int hits = 0;
  for (std::string_view entry : detail::PrincipalCodeFactorTable)
    for (int at = 0; at < 7; ++at)
      for (int b = 0; b < 256; ++b) {
        std::string code(entry.substr(0, 7));
        code[at] = static_cast<char>(b);
        hits += check(code) != 0;
      }
  EXPECT_GE(hits, 26 * 7);  // each listed code at least once per position
  for (int i = 0; i < 200000; ++i) {
    std::string code(7, ' ');
    for (char& ch : code) ch = static_cast<char>(random());
    check(code);
  }
}

TEST(FirstDayFactorLookup, IndicatorAndCode) {
  struct Case {
    char indicator, code;
    const char* factor;
  };
  const Case cases[] = {
      {'Y', ' ', "131"}, {'Y', 'D', "119"}, {'N', ' ', "119"}, {'N', 'D', "119"},
      {'y', ' ', "119"}, {'Y', 'd', "131"}, {' ', ' ', "119"}, {'Y', 'X', "131"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(detail::first_day_factor_lookup(c.indicator, c.code), c.factor)
        << "'" << c.indicator << "' '" << c.code << "'";
}

}  // namespace
}  // namespace kvpay::test
