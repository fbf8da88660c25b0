// The secondary-code adjustment: seventeen categories of codes combined into
// one factor.
#pragma once

#include <array>
#include <cstdint>

namespace kvpay::detail {

inline constexpr int kCategoryCount = 17;
inline constexpr int kCodeEntries = 8;        // first code list
inline constexpr int kSecondCodeEntries = 6;  // second code list
inline constexpr int kCodeWidth = 7;

struct SecondaryResult {
  // The running product in ten-thousandths (10000 is 1.0000) after the last
  // category; ResultRecord.secondary_factor is ten times this.
  std::uint32_t combined_factor;
  // The first code list after the normalisation pass.
  std::array<char, kCodeEntries * kCodeWidth> normalised;
  // Per category C1..C17 (index 0..16): the first-list entry (1 to 8) that
  // applied it, 0 when none did, and the combined factor after it.
  std::array<std::uint8_t, kCategoryCount> selecting_entry;
  std::array<std::uint32_t, kCategoryCount> combined_after;
};

// One category's update of the combined factor: the product with F
// (hundredths) rounded half up to ten-thousandths.
constexpr std::uint32_t apply_category_factor(std::uint32_t combined, unsigned factor) {
  return (combined * factor + 50) / 100;
}

// codes: the 98 bytes of ClaimRecord from the first code list on (8 entries
// of 7 characters, then 6 entries of 7 characters).
SecondaryResult secondary_code_step(const char* codes);

// The same adjustment's combined factor alone (SecondaryResult's
// combined_factor), without the details recorded for an observer.
std::uint32_t combined_secondary_factor(const char* codes);

// The factor of category index c (0 for C1 ... 16 for C17), in hundredths.
unsigned category_factor(int c);

}  // namespace kvpay::detail
