// The category data and the keys derived from it: the 7-character forms of
// listed texts, the key order, the published counts and factors, and the
// one code that a range of its own category already covers.
#include "factors/secondary_categories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "factors/code_key.h"
#include "factors/code_lists.h"
#include "factors/code_slots.h"
#include "factors/literal_scan.h"
#include "factors/secondary_index.h"

namespace kvpay::test {
namespace {

using detail::CodeKey;

std::string text_of(CodeKey key) {
  std::string s(7, ' ');
  detail::store_code(key, s.data());
  return s;
}

TEST(ListedForm, FollowsTheLayoutOfItsList) {
  struct Case {
    const char* listed;
    bool second_list;
    const char* form;
  };
  const Case cases[] = {
      {"317", false, "    317"},   {"3180", false, "   3180"},  {"51900", false, "  51900"},
      {"025", false, "    025"},   {"00999", false, "  00999"}, {"V440", false, "V440   "},
      {"V4611", false, "V4611  "}, {"9221", true, "9221   "},   {"9925", true, "9925   "},
  };
  for (const Case& c : cases) {
    const CodeKey key =
        c.second_list ? detail::second_list_key(c.listed) : detail::first_list_key(c.listed);
    EXPECT_EQ(shown(text_of(key)), shown(c.form)) << c.listed;
  }
}

TEST(CodeKey, LoadStoreRoundTripAndByteOrder) {
  const std::vector<std::string> texts = {
      std::string(7, ' '),
      "    317",
      "   3180",
      "V440   ",
      std::string("\x00\x00\x00\x00\x00\x00\x00", 7),
      std::string("\xFF\x80\x7F 9\x01z", 7),
      std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7),
      "  01 23",
      "  00999",
  };
  // Each code read as the calculation reads it: followed by a byte (the
  // string's terminator), and with a byte before it.
  for (const std::string& a : texts) {
    const std::string preceded = "\xAA" + a;
    EXPECT_EQ(shown(text_of(detail::load_code_followed(a.data()))), shown(a));
    EXPECT_EQ(detail::load_code_preceded(preceded.data() + 1), detail::load_code_followed(a.data()))
        << shown(a);
    for (const std::string& b : texts) {
      const int bytes = std::memcmp(a.data(), b.data(), 7);
      const CodeKey ka = detail::load_code_followed(a.data()),
                    kb = detail::load_code_followed(b.data());
      EXPECT_EQ(bytes < 0, ka < kb) << shown(a) << " " << shown(b);
      EXPECT_EQ(bytes == 0, ka == kb) << shown(a) << " " << shown(b);
    }
  }
}

TEST(CodeKey, NormalisedFormMatchesTheLiteralRuleForEveryLengthAndByte) {
  // Every entry made of one byte value at one position and blanks, and of
  // one byte value repeated up to a position: all byte values, all places.
  for (int b = 0; b < 256; ++b)
    for (int at = 0; at < 7; ++at) {
      for (bool run : {false, true}) {
        std::string e(7, ' ');
        for (int i = run ? 0 : at; i <= at; ++i) e[i] = static_cast<char>(b);
        const std::string got =
            text_of(detail::normalised_code(detail::load_code_followed(e.data())));
        ASSERT_EQ(shown(got), shown(literal::normalised(e))) << shown(e);
      }
    }
}

TEST(CategoryData, CountsAndFactorsAsPublished) {
  struct Row {
    const char* label;
    unsigned factor;
    std::size_t codes, ranges, second_codes;
  };
  const Row rows[] = {
      {"C1", 104, 5, 0, 0},  {"C2", 113, 5, 0, 0},    {"C3", 106, 5, 0, 0},   {"C4", 111, 16, 0, 0},
      {"C5", 111, 18, 0, 0}, {"C6", 107, 12, 20, 10}, {"C7", 105, 20, 0, 0},  {"C8", 113, 3, 0, 0},
      {"C9", 112, 5, 0, 0},  {"C10", 107, 25, 36, 0}, {"C11", 103, 6, 0, 0},  {"C12", 111, 9, 0, 0},
      {"C13", 110, 2, 0, 0}, {"C14", 112, 9, 0, 0},   {"C15", 108, 14, 0, 0}, {"C16", 109, 2, 1, 0},
      {"C17", 111, 3, 5, 0},
  };
  ASSERT_EQ(std::size(rows), detail::SecondaryCategories.size());
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    const detail::SecondaryCategory& c = detail::SecondaryCategories[k];
    EXPECT_EQ(c.label, rows[k].label);
    EXPECT_EQ(c.factor, rows[k].factor) << c.label;
    EXPECT_EQ(c.codes.size(), rows[k].codes) << c.label;
    EXPECT_EQ(c.ranges.size(), rows[k].ranges) << c.label;
    EXPECT_EQ(c.second_codes.size(), rows[k].second_codes) << c.label;
  }
}

TEST(CategoryData, OnlyC6Code23873LiesInsideARange) {
  // Checked as text: 23873 is inside C6's own range 23870 < code < 23880 and
  // so adds nothing; no other code lies inside any range.
  std::vector<std::string> inside;
  for (const detail::SecondaryCategory& c : detail::SecondaryCategories)
    for (std::string_view code : c.codes)
      for (const detail::SecondaryCategory& d : detail::SecondaryCategories)
        for (const detail::CodeRange& r : d.ranges) {
          const literal::Text e = literal::first_list_form(code);
          if (literal::before(literal::first_list_form(r.low), e) &&
              literal::before(e, literal::first_list_form(r.high)))
            inside.push_back(std::string(c.label) + " " + std::string(code) + " in " +
                             std::string(d.label));
        }
  EXPECT_EQ(inside, std::vector<std::string>{"C6 23873 in C6"});
}

TEST(CategoryIndex, EveryListedCodeAndRangeEdgeFindsItsCategory) {
  for (std::size_t k = 0; k < detail::SecondaryCategories.size(); ++k) {
    const detail::SecondaryCategory& c = detail::SecondaryCategories[k];
    for (std::string_view code : c.codes)
      EXPECT_EQ(detail::selected_category(detail::first_list_key(code)), static_cast<int>(k))
          << code;
    for (const detail::CodeRange& r : c.ranges) {
      const CodeKey low = detail::first_list_key(r.low), high = detail::first_list_key(r.high);
      EXPECT_EQ(detail::selected_category(low + 1), static_cast<int>(k)) << r.low;
      EXPECT_EQ(detail::selected_category(high - 1), static_cast<int>(k)) << r.high;
      // Bounds are excluded; none is listed as a code of its own category.
      EXPECT_NE(detail::selected_category(low), static_cast<int>(k)) << r.low;
      EXPECT_NE(detail::selected_category(high), static_cast<int>(k)) << r.high;
    }
  }
  EXPECT_EQ(detail::selected_category(detail::kAllBlanks), -1);
  EXPECT_EQ(detail::selected_category(0), -1);
  EXPECT_EQ(detail::selected_category(detail::kKeyMask), -1);
}

// The category the lists give a 7-character value, scanning every code and
// range as text: -1 when none (they are disjoint, so at most one).
int category_by_scan(const std::string& seven) {
  const literal::Text t = literal::text_of(seven);
  for (std::size_t k = 0; k < literal::categories().size(); ++k)
    if (literal::selects(t, literal::categories()[k])) return static_cast<int>(k);
  return -1;
}

TEST(CategoryIndex, AgreesWithTheListsAroundEveryCodeBoundAndCharacterPair) {
  // Values the hash of listed codes and the range search each decide: every
  // listed code and range bound with each byte replaced by every byte value;
  // every pair of characters 3 and 4 after two blanks (as every range's keys
  // begin) and after random bytes, with random tails; and every count of
  // leading blanks with every byte after them.
  const auto entry_form = [](std::string_view text) {
    const literal::Text t = literal::first_list_form(text);
    return std::string(t.data(), t.size());
  };
  std::vector<std::string> listed;
  for (const detail::SecondaryCategory& c : detail::SecondaryCategories) {
    for (std::string_view code : c.codes) listed.push_back(entry_form(code));
    for (const detail::CodeRange& r : c.ranges) {
      listed.push_back(entry_form(r.low));
      listed.push_back(entry_form(r.high));
    }
  }
  auto check = [](const std::string& seven) {
    const int got = detail::selected_category(detail::load_code_followed(seven.data()));
    const int want = category_by_scan(seven);
    EXPECT_EQ(got, want) << shown(seven);
    return want;
  };
  int selecting = 0;
  for (const std::string& form : listed)
    for (int at = 0; at < 7; ++at)
      for (int b = 0; b < 256; ++b) {
        std::string v = form;
        v[at] = static_cast<char>(b);
        selecting += check(v) >= 0;
      }
  EXPECT_GT(selecting, static_cast<int>(listed.size()));
  std::mt19937_64 random(11);
  for (unsigned pair = 0; pair < 0x10000; ++pair)
    for (int i = 0; i < 2; ++i) {
      std::string v(7, ' ');
      if (i == 1) v[0] = static_cast<char>(random()), v[1] = static_cast<char>(random());
      v[2] = static_cast<char>(pair >> 8);
      v[3] = static_cast<char>(pair & 0xFF);
      for (int j = 4; j < 7; ++j)
        v[j] = random() % 2 == 0 ? static_cast<char>(random())
                                 : static_cast<char>('0' + random() % 10);
      check(v);
    }
  for (int k = 0; k <= 6; ++k)
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 40; ++i) {
        std::string v(7, ' ');
        v[k] = static_cast<char>(b);
        for (int j = k + 1; j < 7; ++j)
          v[j] = i % 2 == 0 ? static_cast<char>(random()) : static_cast<char>('0' + random() % 10);
        check(v);
      }
}

TEST(CodeSlots, FindListedKeysOnly) {
  // A list whose keys differ in one bit, and keys next to them.
  constexpr std::array<CodeKey, 12> keys = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048};
  constexpr std::array<std::uint8_t, 12> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  constexpr detail::CodeSlots<12, 5> small(keys);
  constexpr detail::DisplacedCodeSlots<12, 5, 2> displaced(keys, values);
  static_assert(small.built() && displaced.built());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(small.find(keys[i]), static_cast<int>(i + 1));
    EXPECT_EQ(displaced.find(keys[i]), values[i]);
    for (CodeKey near : {keys[i] + 1, keys[i] - 1, keys[i] | (CodeKey{1} << 55)}) {
      const bool listed = std::find(keys.begin(), keys.end(), near) != keys.end();
      EXPECT_EQ(small.contains(near), listed) << near;
      EXPECT_EQ(displaced.find(near) != 0, listed) << near;
    }
  }
  EXPECT_FALSE(small.contains(0));
  EXPECT_EQ(displaced.find(detail::kKeyMask), 0);
  // A key listed twice builds no table.
  constexpr std::array<CodeKey, 2> twice = {7, 7};
  static_assert(!detail::CodeSlots<2, 3>(twice).built());
  static_assert(!detail::DisplacedCodeSlots<2, 3, 1>(twice, {1, 2}).built());
}

TEST(CategoryIndex, PairedSecondCodesAreLeftAligned) {
  const auto key = [](const char* text) {
    return detail::load_code_followed(entry_text(text).data());
  };
  EXPECT_TRUE(detail::is_paired_second_code(key("9221")));
  EXPECT_TRUE(detail::is_paired_second_code(key("9925")));
  EXPECT_FALSE(detail::is_paired_second_code(key("   9221")));
  EXPECT_FALSE(detail::is_paired_second_code(key("9220")));
  EXPECT_FALSE(detail::is_paired_second_code(key("")));
}

}  // namespace
}  // namespace kvpay::test
