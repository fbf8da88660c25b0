// The secondary-code step on chosen claims: the normalisation of the first
// list, selection by code and by range (bounds excluded), C6's two lists,
// category order and the rounding after each category.
#include "factors/secondary_codes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "factors/code_lists.h"

namespace kvpay::test {
namespace {

using detail::secondary_code_lookup;

// ---------------------------------------------------------------------------
// Normalisation of one first-list entry.

struct NormalisationCase {
  // Doubles as the last part of the test's name, through the lambda at the end of the
  // instantiation. GoogleTest needs such names to be unique within one instantiation and made of
  // letters and digits, so blanks or hyphens do not belong here.
  const char* name;
  std::string supplied;  // exactly 7 bytes
  std::string normalised;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name for the parameter.
// Without it the struct would be dumped as raw bytes.
void PrintTo(const NormalisationCase& c, std::ostream* os) { *os << c.name; }

class Normalisation : public ::testing::TestWithParam<NormalisationCase> {};

// One entry is filled and the other thirteen stay blank, so the entry read back depends on the
// supplied text alone.
TEST_P(Normalisation, EntryTakesItsRightAlignedForm) {
  const NormalisationCase& c = GetParam();
  // Needed because entry_text() cuts or pads any other length to 7 without complaint, and the test
  // would then run on a different entry from the one written in the case.
  ASSERT_EQ(c.supplied.size(), 7u);
  // Entry 1, and entry 8 (the last, next to the second list).
  for (int entry : {1, 8}) {
    // The CodeLists temporary dies at the end of this statement, so what is read from r below must
    // not point into the supplied bytes.
    const auto r = secondary_code_lookup(CodeLists{}.first(entry, c.supplied).bytes.data());
    // Entry 8 starts at byte 49 and ends at byte 55, the last of the 56 bytes of the first list.
    const std::string got(r.normalised.data() + (entry - 1) * kWidth, kWidth);
    // Both sides go through shown(), so a failure displays control and high bytes legibly. A blank
    // and a real underscore look the same there, which is why no case uses an underscore.
    EXPECT_EQ(shown(got), shown(c.normalised)) << "entry " << entry;
  }
}

// The expected texts follow from p, the last position from 7 down to 2 whose byte, taken as
// unsigned, is above 32. The first p bytes move right by 7 - p. For " 317   " p is 4, so " 317"
// moves 3 places; for "AB" followed by 1F and 01 p is 2, as both control bytes count as blank.
// Byte 80 counts as a character only because the comparison is unsigned.
INSTANTIATE_TEST_SUITE_P(
    Entries, Normalisation,
    ::testing::Values(
        NormalisationCase{"LeftAligned3", "317    ", "    317"},
        NormalisationCase{"LeftAligned4", "3180   ", "   3180"},
        NormalisationCase{"LeadingBlankMoves", " 317   ",
                          "    317"},  // p = 4: the leading blank moves along
        NormalisationCase{"RightAligned", "   3180", "   3180"},
        NormalisationCase{"SevenCharacters", "1234567", "1234567"},
        NormalisationCase{"SixCharacters", "123456 ", " 123456"},
        NormalisationCase{"TwoCharacters", "12     ", "     12"},
        NormalisationCase{"InnerBlankCopied", "3 1    ", "    3 1"},  // an inner blank is copied
        NormalisationCase{"VFirstUnchanged", "V440   ", "V440   "},   // 'V' first: unchanged
        NormalisationCase{"LastCharacterSet", "   V440",
                          "   V440"},  // last character set: unchanged
        NormalisationCase{"VAlone", "V      ", "V      "},
        NormalisationCase{"LowerCaseVShifted", "v440   ", "   v440"},  // lower-case 'v' is shifted
        NormalisationCase{"FirstPositionNeverTested", "5      ",
                          "       "},  // position 1 is never tested
        NormalisationCase{"AllBlank", "       ", "       "},
        NormalisationCase{"ControlBytes", std::string("AB\x1F\x01   ", 7),
                          "     AB"},  // control bytes
        NormalisationCase{"HighByte", std::string(" \x80     ", 7), std::string("      \x80", 7)},
        NormalisationCase{"HighByteFirst", std::string("\xFF      ", 7), "       "}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Whole claims: the combined factor and which entry applied each category.

struct ClaimCase {
  const char* name;
  // At most eight codes, for entries 1 to 8. CodeLists::of() does not check the count: a ninth
  // would land in entry 1 of the second list.
  std::vector<std::string_view> first;
  // At most six codes. They take part only in C6, the one category with second codes.
  std::vector<std::string_view> second;
  std::uint32_t combined;  // ten-thousandths
  // Must match the text built by applied() exactly. The entry given is the lowest one that selects
  // the category, even when later entries select it too.
  std::string applied;     // label@entry, in category order
};

void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.name; }

class Claims : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(Claims, CombinedFactorAndSelectingEntries) {
  const ClaimCase& c = GetParam();
  const auto r = secondary_code_lookup(CodeLists::of(c.first, c.second).bytes.data());
  EXPECT_EQ(r.combined_factor, c.combined);
  EXPECT_EQ(applied(r.selecting_entry), c.applied);
  // Each element holds the running product after its category, applied or not, so the last one
  // equals the final factor even when C17 is not selected.
  EXPECT_EQ(r.combined_after.back(), r.combined_factor);
}

// Keeps a place in the list so that the next code lands in the intended entry, as with 3180 in
// entry 2 and 319 in entry 7 of OneCategoryTwice.
const std::string_view _ = "";  // a blank entry

// Factors are applied in category order, whatever the entry order, with rounding after each one.
// Largest lists its codes in reverse and runs 11300, 12543, 13923, 15733, 17621, 19559, 21906,
// 24316.
INSTANTIATE_TEST_SUITE_P(
    CodesAndOrder, Claims,
    ::testing::Values(
        ClaimCase{"AllBlank", {}, {}, 10000, ""},
        ClaimCase{"LeftAligned317", {"317"}, {}, 10400, "C1@1"},
        ClaimCase{"ThreeCategories", {"317", "2860", "63630"}, {}, 13045, "C1@1 C2@2 C4@3"},
        ClaimCase{"ThreeCategoriesReversed", {"63630", "2860", "317"}, {}, 13045, "C1@3 C2@2 C4@1"},
        ClaimCase{"OneCategoryTwice", {_, "3180", _, _, _, _, "319"}, {}, 10400, "C1@2"},
        ClaimCase{"VCodeLeftAligned", {"V440"}, {}, 10600, "C3@1"},
        ClaimCase{"VCodeRightAligned", {"   V440"}, {}, 10000, ""},
        ClaimCase{"LowerCaseV", {"v440"}, {}, 10000, ""},
        ClaimCase{"OneCharacterErased", {"5"}, {}, 10000, ""},
        ClaimCase{"LastEntry", {_, _, _, _, _, _, _, "9585"}, {}, 11100, "C4@8"},
        ClaimCase{"SecondListIgnoredOutsideC6", {"317"}, {"317", "2860"}, 10400, "C1@1"},
        // C7 to C17.
        ClaimCase{"C7OnceForTwoEntries", {_, "  25002", _, _, _, "  25093"}, {}, 10500, "C7@2"},
        ClaimCase{"C7LeftAligned", {"25002"}, {}, 10500, "C7@1"},
        ClaimCase{"CategoryOrderNotEntryOrder",
                  {"   3910", "  25002", "   2910"},
                  {},
                  12005,
                  "C7@2 C11@3 C12@1"},
        ClaimCase{"C13Alone", {"   7854"}, {}, 11000, "C13@1"},
        // 1.13 x 1.05 = 1.1865, x 1.10 = 1.30515 exactly: half up to 1.3052.
        ClaimCase{"C13ExactHalfRoundsUp", {"7854", "25002", "2860"}, {}, 13052, "C2@3 C7@2 C13@1"},
        ClaimCase{"C14VCode", {"V4611  "}, {}, 11200, "C14@1"},
        ClaimCase{"C14VCodeRightAligned", {"  V4611"}, {}, 10000, ""},
        ClaimCase{"C15VCode", {"V4459"}, {}, 10800, "C15@1"},
        // The largest value: eight categories, one per entry.
        ClaimCase{"Largest",
                  {"9654", "V4611", "3910", "3071", "260", "40301", "63630", "2860"},
                  {},
                  24316,
                  "C2@8 C4@7 C5@6 C8@5 C9@4 C12@3 C14@2 C17@1"}),
    [](const auto& info) { return std::string(info.param.name); });

// C6 needs a selecting code in each list, and the second list is compared as supplied, so " 9221"
// with its leading blank finds nothing. Ranges compare all 7 characters: 14000 becomes "  14000",
// whose digit in position 3 sorts above the blank there in "   1770", so it is outside the range.
INSTANTIATE_TEST_SUITE_P(
    PairedCategory, Claims,
    ::testing::Values(
        ClaimCase{"BothLists", {"1400"}, {"9221"}, 10700, "C6@1"},
        ClaimCase{"FirstListOnly", {"1400"}, {}, 10000, ""},
        ClaimCase{"SecondListOnly", {"317"}, {"9221"}, 10400, "C1@1"},
        ClaimCase{"SecondRightAligned", {"1400"}, {"   9221"}, 10000, ""},
        ClaimCase{"SecondInEntry6", {"1400"}, {_, _, _, _, _, "9925"}, 10700, "C6@1"},
        ClaimCase{"SecondNotNormalised", {"1400"}, {" 9221"}, 10000, ""},
        ClaimCase{"FirstListCode", {_, _, "179"}, {_, "9229"}, 10700, "C6@3"},
        ClaimCase{"FirstSelectingEntryKept", {"317", "1769", "1400"}, {"9221"}, 11128, "C1@1 C6@2"},
        ClaimCase{"LowerBoundExcluded", {"1399"}, {"9221"}, 10000, ""},
        ClaimCase{"UpperBoundExcluded", {"1770"}, {"9221"}, 10000, ""},
        ClaimCase{"AboveLowerBound", {"1400"}, {"9221"}, 10700, "C6@1"},
        ClaimCase{"BelowUpperBound", {"1769"}, {"9221"}, 10700, "C6@1"},
        ClaimCase{"SharedBound2280", {"2280"}, {"9221"}, 10000, ""},
        ClaimCase{"SharedBound2387", {"2387"}, {"9221"}, 10000, ""},
        ClaimCase{"AboveSharedBound", {"2281"}, {"9221"}, 10700, "C6@1"},
        ClaimCase{"FiveDigitsOutsideFourDigitRange", {"14000"}, {"9221"}, 10000, ""},
        ClaimCase{"CodeAlsoInsideOwnRange", {"23873"}, {"9221"}, 10700, "C6@1"}),
    [](const auto& info) { return std::string(info.param.name); });

// These entries have position 7 set, so normalisation leaves them as written and the bounds are
// tested directly. Each bound is paired with its nearest number inside the range. "  00200"
// selects nothing because it sorts below the bound "  00999", while "   0200" is a different text
// and selects C10.
INSTANTIATE_TEST_SUITE_P(
    RangeBounds, Claims,
    ::testing::Values(ClaimCase{"C10LowerBound", {"  00999"}, {}, 10000, ""},
                      ClaimCase{"C10UpperBound", {"  01897"}, {}, 10000, ""},
                      ClaimCase{"C10AboveLower", {"  01000"}, {}, 10700, "C10@1"},
                      ClaimCase{"C10BelowUpper", {"  01896"}, {}, 10700, "C10@1"},
                      ClaimCase{"C16LowerBound", {"  72999"}, {}, 10000, ""},
                      ClaimCase{"C16UpperBound", {"  73030"}, {}, 10000, ""},
                      ClaimCase{"C16AboveLower", {"  73000"}, {}, 10900, "C16@1"},
                      ClaimCase{"C16BelowUpper", {"  73029"}, {}, 10900, "C16@1"},
                      ClaimCase{"C17LowerBound", {"   9669"}, {}, 10000, ""},
                      ClaimCase{"C17UpperBound", {"   9700"}, {}, 10000, ""},
                      ClaimCase{"C17AboveLower", {"   9670"}, {}, 11100, "C17@1"},
                      ClaimCase{"C17BelowUpper", {"   9699"}, {}, 11100, "C17@1"},
                      ClaimCase{"FourDigitAlignment", {"   0200"}, {}, 10700, "C10@1"},
                      ClaimCase{"FiveDigitAlignment", {"  00200"}, {}, 10000, ""},
                      // Text order: the blank at position 5 sorts below the digit 8.
                      ClaimCase{"TextOrderNotNumeric", {"  01 23"}, {}, 10700, "C10@1"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The update of one category.

struct UpdateCase {
  std::uint32_t combined;
  // In hundredths, so 113 stands for 1.13.
  unsigned factor;
  std::uint32_t expected;
};

// The product is in millionths; adding 50 before the integer division by 100 rounds it half up.
// 11865 x 110 = 1305150 becomes 1305200 and then 13052, where plain truncation would give 13051.
TEST(CategoryUpdate, RoundsHalfUpToTenThousandths) {
  const UpdateCase cases[] = {
      {12345, 110, 13580},                       // 1.357950
      {10400, 113, 11752},                       // 1.175200
      {11752, 111, 13045},                       // 1.304472
      {10815, 111, 12005},                       // 1.200465
      {11865, 110, 13052},                       // 1.305150, an exact half
      {10000, 103, 10300}, {21906, 111, 24316},  // the largest value reached
  };
  for (const UpdateCase& c : cases)
    EXPECT_EQ(detail::apply_category_factor(c.combined, c.factor), c.expected)
        << c.combined << " x " << c.factor;
}

// The index counts from 0, so 0 is C1 and 16 is C17.
TEST(CategoryFactor, FactorsByIndexAndOutOfRange) {
  EXPECT_EQ(detail::category_factor(0), 104u);
  EXPECT_EQ(detail::category_factor(5), 107u);
  EXPECT_EQ(detail::category_factor(12), 110u);
  EXPECT_EQ(detail::category_factor(16), 111u);
  // Outside 0 to 16 the result is 0, not a neutral 100, so an invalid index cannot pass for a
  // category that changes nothing.
  EXPECT_EQ(detail::category_factor(-1), 0u);
  EXPECT_EQ(detail::category_factor(17), 0u);
}

TEST(SecondaryCodeStep, CombinedAfterEachCategoryFollowsTheUpdates) {
  const auto r = secondary_code_lookup(CodeLists::of({"317", "2860", "63630"}).bytes.data());
  // C1, C2 and C4 apply; the other categories repeat the value before them. Should kCategoryCount
  // grow, the elements not listed here would be 0 and the comparison would fail.
  const std::uint32_t expected[detail::kCategoryCount] = {10400, 11752, 11752, 13045, 13045, 13045,
                                                          13045, 13045, 13045, 13045, 13045, 13045,
                                                          13045, 13045, 13045, 13045, 13045};
  for (int c = 0; c < detail::kCategoryCount; ++c)
    EXPECT_EQ(r.combined_after[c], expected[c]) << detail::SecondaryCategories[c].label;
}

TEST(SecondaryCodeStep, ReadsOnlyItsOwnBytesAndKeepsNothing) {
  // Exactly 98 bytes, the last of them a C6 second code; then a call with
  // blank lists gives 1.0000 whatever came before.
  const std::string lists = CodeLists::of({"1400", "2860"}, {_, _, _, _, _, "9925"}).bytes;
  // A vector of exactly 98 bytes has no terminator after it, unlike the string, so a memory
  // checker can notice a read past the end.
  const std::vector<char> exact(lists.begin(), lists.end());
  // C2 gives 11300 and C6 then 12091. Missing the very last second-list entry would leave 11300.
  EXPECT_EQ(secondary_code_lookup(exact.data()).combined_factor, 12091u);
  EXPECT_EQ(secondary_code_lookup(CodeLists{}.bytes.data()).combined_factor, 10000u);
}

}  // namespace
}  // namespace kvpay::test
