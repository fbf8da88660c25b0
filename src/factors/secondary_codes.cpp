// The secondary-code adjustment.
//
// The eight first-list entries are normalised, and each is looked up once in
// the category index; since no value selects two categories, an entry
// selects at most one. A category applies when some entry selects it (C6
// also needs a second-list entry equal to one of its second codes), and the
// factors of the applying categories are multiplied in category order, the
// product rounded half up to ten-thousandths after each.
#include "factors/secondary_codes.h"

#include <cstring>

#include "factors/code_key.h"
#include "factors/secondary_categories.h"
#include "factors/secondary_index.h"

namespace kvpay::detail {

static_assert(SecondaryCategories.size() == kCategoryCount);
static_assert(kCodeWidth == kCodeChars);

namespace {

constexpr std::uint32_t kOne = 10000;  // 1.0000 in ten-thousandths
constexpr int kSecondListAt = kCodeEntries * kCodeWidth;

// True when some second-list entry, as supplied, is one of C6's second codes.
bool paired_second_code_present(const char* second_list) {
  for (int j = 0; j < kSecondCodeEntries; ++j)
    if (is_paired_second_code(load_code(second_list + j * kCodeWidth))) return true;
  return false;
}

// The adjustment, written once. With Details it also records what only an
// observer of the calculation reads: the normalised codes and the combined
// factor after each category; without, that work is left out.
template <bool Details>
std::uint32_t adjust(const char* codes, SecondaryResult& r) {
  if constexpr (Details) std::memcpy(r.normalised.data(), codes, r.normalised.size());
  r.selecting_entry.fill(0);

  // Entries from last to first, so that the first entry selecting a
  // category is the one kept. Seven blanks, the commonest entry, stay as
  // they are and select nothing. The second list follows the first, so the
  // 8-byte read of an entry stays within the 98 bytes.
  for (int e = kCodeEntries - 1; e >= 0; --e) {
    const CodeKey supplied = load_code_followed(codes + e * kCodeWidth);
    if (supplied == kAllBlanks) continue;
    const CodeKey key = normalised_code(supplied);
    if constexpr (Details)
      if (key != supplied) store_code(key, r.normalised.data() + e * kCodeWidth);
    const int category = selected_category(key);
    if (category >= 0) r.selecting_entry[category] = static_cast<std::uint8_t>(e + 1);
  }
  if (r.selecting_entry[kPairedCategory] != 0 && !paired_second_code_present(codes + kSecondListAt))
    r.selecting_entry[kPairedCategory] = 0;

  std::uint32_t combined = kOne;
  for (int c = 0; c < kCategoryCount; ++c) {
    if (r.selecting_entry[c] != 0)
      combined = apply_category_factor(combined, SecondaryCategories[c].factor);
    if constexpr (Details) r.combined_after[c] = combined;
  }
  return combined;
}

}  // namespace

SecondaryResult secondary_code_step(const char* codes) {
  SecondaryResult r;
  r.combined_factor = adjust<true>(codes, r);
  return r;
}

std::uint32_t combined_secondary_factor(const char* codes) {
  SecondaryResult r;
  return adjust<false>(codes, r);
}

unsigned category_factor(int c) {
  return c >= 0 && c < kCategoryCount ? SecondaryCategories[c].factor : 0;
}

}  // namespace kvpay::detail
