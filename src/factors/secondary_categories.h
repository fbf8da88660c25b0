// The seventeen secondary-code categories, C1 to C17, as constant data.
//
// Each list is written as it is published: codes and range bounds without
// their blanks, in the published order, so that every line can be checked
// against its source. The 7-character value a listed text stands for is
// derived from it (code_key.h): a first-list code that does not begin with
// 'V' stands right-aligned after leading blanks ("317" is "    317"), one
// that begins with 'V' left-aligned before trailing blanks ("V440" is
// "V440   "); second-list codes stand left-aligned ("9221" is "9221   ").
// A range selects every value strictly between its bounds.
//
// The index that the adjustment searches (secondary_index.h) is built from
// these lists at compile time; nothing else holds a code.
#pragma once

#include <array>
#include <iterator>
#include <span>
#include <string_view>

namespace kvpay::detail {

struct CodeRange {
  std::string_view low;   // excluded
  std::string_view high;  // excluded
};

struct SecondaryCategory {
  std::string_view label;  // also its place in the order of evaluation
  unsigned factor;         // F, in hundredths
  std::span<const std::string_view> codes;
  std::span<const CodeRange> ranges;
  // C6 only: a second-list entry must equal one of these as well.
  std::span<const std::string_view> second_codes;
};

namespace category_lists {

// C1: 1.04
inline constexpr std::string_view C1Codes[] = {"317", "3180", "3181", "3182", "319"};
static_assert(std::size(C1Codes) == 5);

// C2: 1.13
inline constexpr std::string_view C2Codes[] = {"2860", "2861", "2862", "2863", "2864"};
static_assert(std::size(C2Codes) == 5);

// C3: 1.06
inline constexpr std::string_view C3Codes[] = {"51900", "51901", "51909", "51902", "V440"};
static_assert(std::size(C3Codes) == 5);

// C4: 1.11
inline constexpr std::string_view C4Codes[] = {"63630", "63631", "63632", "63730", "63731", "63732",
                                               "6383",  "6393",  "66932", "66934", "5845",  "5846",
                                               "5847",  "5848",  "5849",  "9585"};
static_assert(std::size(C4Codes) == 16);

// C5: 1.11
inline constexpr std::string_view C5Codes[] = {"40301", "40311", "40391", "40402", "40412", "40413",
                                               "40492", "40493", "5853",  "5854",  "5855",  "5856",
                                               "5859",  "586",   "V451",  "V560",  "V561",  "V562"};
static_assert(std::size(C5Codes) == 18);

// C6: 1.07, when a first-list entry lies in a range or equals a first-list
// code AND a second-list entry equals a second-list code.
inline constexpr CodeRange C6Ranges[] = {
    {"1399", "1770"},   {"1799", "1810"},   {"1819", "1850"},   {"1859", "1930"},
    {"1939", "1988"},   {"2099", "2170"},   {"2179", "2200"},   {"2209", "2234"},
    {"2238", "2260"},   {"2269", "2280"},   {"2280", "2368"},   {"2369", "2377"},
    {"2378", "2387"},   {"2387", "2400"},   {"19880", "19890"}, {"19999", "20892"},
    {"22799", "22810"}, {"23689", "23700"}, {"23769", "23773"}, {"23870", "23880"}};
static_assert(std::size(C6Ranges) == 20);
inline constexpr std::string_view C6Codes[] = {"22381", "22389", "179",  "181",  "185", "193",
                                               "217",   "220",   "1990", "1991", "226", "23873"};
static_assert(std::size(C6Codes) == 12);
inline constexpr std::string_view C6SecondCodes[] = {"9221", "9222", "9223", "9224", "9225",
                                                     "9226", "9227", "9228", "9229", "9925"};
static_assert(std::size(C6SecondCodes) == 10);

// C7: 1.05
inline constexpr std::string_view C7Codes[] = {
    "25002", "25003", "25012", "25013", "25022", "25023", "25032", "25033", "25042", "25043",
    "25052", "25053", "25062", "25063", "25072", "25073", "25082", "25083", "25092", "25093"};
static_assert(std::size(C7Codes) == 20);

// C8: 1.13
inline constexpr std::string_view C8Codes[] = {"260", "261", "262"};
static_assert(std::size(C8Codes) == 3);

// C9: 1.12
inline constexpr std::string_view C9Codes[] = {"3071", "30750", "31203", "31233", "31234"};
static_assert(std::size(C9Codes) == 5);

// C10: 1.07
inline constexpr std::string_view C10Codes[] = {
    "042",   "024",   "025",  "035",  "037",  "048",  "061",  "064",  "071",
    "0382",  "0383",  "0558", "0559", "0668", "0669", "0700", "0701", "0706",
    "07070", "07071", "0709", "0743", "0748", "075",  "0380"};
static_assert(std::size(C10Codes) == 25);
inline constexpr CodeRange C10Ranges[] = {
    {"00999", "01897"}, {"0199", "0240"},   {"0259", "0324"},   {"0328", "0342"},
    {"0359", "0364"},   {"0387", "0404"},   {"0459", "0480"},   {"0489", "0531"},
    {"0549", "0553"},   {"0567", "0580"},   {"0599", "0610"},   {"0619", "0640"},
    {"0649", "0664"},   {"0719", "0724"},   {"0727", "0742"},   {"0759", "0771"},
    {"0781", "0788"},   {"03280", "03290"}, {"03639", "03644"}, {"03680", "03690"},
    {"03809", "03820"}, {"03839", "03850"}, {"04080", "04090"}, {"04099", "04111"},
    {"04499", "04594"}, {"05309", "05320"}, {"05439", "05450"}, {"05570", "05580"},
    {"05599", "05610"}, {"05670", "05680"}, {"06639", "06650"}, {"07019", "07060"},
    {"07270", "07280"}, {"07419", "07424"}, {"07880", "07890"}, {"07949", "07960"}};
static_assert(std::size(C10Ranges) == 36);

// C11: 1.03
inline constexpr std::string_view C11Codes[] = {"2910", "2920", "29212", "2922", "30300", "30400"};
static_assert(std::size(C11Codes) == 6);

// C12: 1.11
inline constexpr std::string_view C12Codes[] = {"3910", "3911", "3912", "40201", "40403",
                                                "4160", "4210", "4211", "4219"};
static_assert(std::size(C12Codes) == 9);

// C13: 1.10
inline constexpr std::string_view C13Codes[] = {"44024", "7854"};
static_assert(std::size(C13Codes) == 2);

// C14: 1.12
inline constexpr std::string_view C14Codes[] = {"49121", "4941",  "5100",  "51883", "51884",
                                                "V4611", "V4612", "V4613", "V4614"};
static_assert(std::size(C14Codes) == 9);

// C15: 1.08
inline constexpr std::string_view C15Codes[] = {"56960", "56961", "56962", "56969", "9975",
                                                "V441",  "V442",  "V443",  "V444",  "V4450",
                                                "V4451", "V4452", "V4459", "V446"};
static_assert(std::size(C15Codes) == 14);

// C16: 1.09
inline constexpr std::string_view C16Codes[] = {"6960", "7100"};
static_assert(std::size(C16Codes) == 2);
inline constexpr CodeRange C16Ranges[] = {{"72999", "73030"}};
static_assert(std::size(C16Ranges) == 1);

// C17: 1.11
inline constexpr std::string_view C17Codes[] = {"9654", "986", "9770"};
static_assert(std::size(C17Codes) == 3);
inline constexpr CodeRange C17Ranges[] = {
    {"9669", "9700"}, {"9799", "9810"}, {"9829", "9840"}, {"9889", "9898"}, {"96499", "96510"}};
static_assert(std::size(C17Ranges) == 5);

}  // namespace category_lists

// The categories in their order of evaluation.
inline constexpr auto SecondaryCategories = std::to_array<SecondaryCategory>({
    {"C1", 104, category_lists::C1Codes, {}, {}},
    {"C2", 113, category_lists::C2Codes, {}, {}},
    {"C3", 106, category_lists::C3Codes, {}, {}},
    {"C4", 111, category_lists::C4Codes, {}, {}},
    {"C5", 111, category_lists::C5Codes, {}, {}},
    {"C6", 107, category_lists::C6Codes, category_lists::C6Ranges, category_lists::C6SecondCodes},
    {"C7", 105, category_lists::C7Codes, {}, {}},
    {"C8", 113, category_lists::C8Codes, {}, {}},
    {"C9", 112, category_lists::C9Codes, {}, {}},
    {"C10", 107, category_lists::C10Codes, category_lists::C10Ranges, {}},
    {"C11", 103, category_lists::C11Codes, {}, {}},
    {"C12", 111, category_lists::C12Codes, {}, {}},
    {"C13", 110, category_lists::C13Codes, {}, {}},
    {"C14", 112, category_lists::C14Codes, {}, {}},
    {"C15", 108, category_lists::C15Codes, {}, {}},
    {"C16", 109, category_lists::C16Codes, category_lists::C16Ranges, {}},
    {"C17", 111, category_lists::C17Codes, category_lists::C17Ranges, {}},
});
inline constexpr int kCategoryCount = static_cast<int>(SecondaryCategories.size());

// The one category that reads the second code list (C6), or -1 unless
// exactly one does.
inline constexpr int kPairedCategory = [] {
  int paired = -1;
  for (int c = 0; c < kCategoryCount; ++c) {
    if (SecondaryCategories[c].second_codes.empty()) continue;
    if (paired >= 0) return -1;
    paired = c;
  }
  return paired;
}();
static_assert(kPairedCategory >= 0, "exactly one category reads the second code list");

}  // namespace kvpay::detail
