// The secondary-code adjustment: seventeen categories of codes combined into
// one factor.
#pragma once

#include <array>
#include <cstdint>

#include "factors/code_key.h"
#include "factors/secondary_categories.h"
#include "records/layout.h"

namespace kvpay::detail {

inline constexpr int kCodeEntries = claim::code_list.entries;               // first code list
inline constexpr int kSecondCodeEntries = claim::second_code_list.entries;  // second code list

// The scales of the factors: a category's factor F in hundredths, the
// combined factor in ten-thousandths.
inline constexpr int kCategoryFactorScale = 2;
inline constexpr int kCombinedFactorScale = 4;

struct SecondaryLookup {
  // The running product in ten-thousandths (10000 is 1.0000) after the last
  // category; ResultRecord.secondary_factor is ten times this.
  std::uint32_t combined_factor;
  // The first code list after the normalisation pass.
  std::array<char, kCodeEntries * kCodeChars> normalised;
  // Per category (index 0 for C1 on): the first-list entry (from 1) that
  // applied it, 0 when none did, and the combined factor after it.
  std::array<std::uint8_t, kCategoryCount> selecting_entry;
  std::array<std::uint32_t, kCategoryCount> combined_after;
};

// One category's update of the combined factor: the product with F
// (hundredths) rounded half up to ten-thousandths.
constexpr std::uint32_t apply_category_factor(std::uint32_t combined, unsigned factor) {
  return (combined * factor + 50) / 100;
}

// codes: the bytes of ClaimRecord from the first code list to the end of the
// second, which follows it.
SecondaryLookup secondary_code_lookup(const char* codes);

// The same adjustment's combined factor alone (SecondaryLookup's
// combined_factor), without the details recorded for an observer.
std::uint32_t secondary_factor_lookup(const char* codes);

// The factor of category index c (0 for C1 on), in hundredths.
unsigned category_factor(int c);

}  // namespace kvpay::detail
