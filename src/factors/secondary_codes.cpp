// The secondary-code adjustment.
//
// The eight first-list entries are normalised, and each is looked up once in
// the category index; since no value selects two categories, an entry
// selects at most one. A category applies when some entry selects it (C6
// also needs a second-list entry equal to one of its second codes), and the
// factors of the applying categories are multiplied in category order, the
// product rounded half up to ten-thousandths after each.
#include "factors/secondary_codes.h"

#include <bit>
#include <cstring>

#include "factors/code_key.h"
#include "factors/secondary_categories.h"
#include "factors/secondary_index.h"

namespace kvpay::detail {

static_assert(claim::second_code_list.offset == claim::code_list.end(),
              "the second code list follows the first");

namespace {

constexpr std::uint32_t kOne = 10000;  // 1.0000 in ten-thousandths
constexpr int kSecondListAt = kCodeEntries * kCodeChars;

// True when some second-list entry, as supplied, is one of C6's second codes.
// The first list precedes the second, so each 8-byte read ending with an
// entry stays within the lists.
bool paired_second_code_present(const char* second_list) {
  for (int j = 0; j < kSecondCodeEntries; ++j)
    if (is_paired_second_code(load_code_preceded(second_list + j * kCodeChars))) return true;
  return false;
}

// The categories selected, one bit each (bit c for category index c).
using CategorySet = std::uint32_t;
static_assert(kCategoryCount < 32);

// The adjustment, written once. With Details it also records what only an
// observer of the calculation reads: the normalised codes, the entry that
// selected each category and the combined factor after each category;
// without, that work is left out.
template <bool Details>
std::uint32_t adjust(const char* codes, SecondaryLookup& r) {
  if constexpr (Details) {
    std::memcpy(r.normalised.data(), codes, r.normalised.size());
    r.selecting_entry.fill(0);
  }

  // Each entry is looked up once. Seven blanks, the commonest entry, stay as
  // they are and select nothing. A category's bit is set at index
  // category + 1, so that "no category" (-1) lands on bit 0, which is
  // dropped. Entries from last to first, so that the first entry selecting a
  // category is the one recorded. The second list follows the first, so the
  // 8-byte read of an entry stays within the lists.
  CategorySet found = 0;
#pragma GCC unroll 8
  for (int e = kCodeEntries - 1; e >= 0; --e) {
    if (blank_code(codes + e * kCodeChars)) continue;
    const CodeKey supplied = load_code_followed(codes + e * kCodeChars);
    const CodeKey key = normalised_code(supplied);
    const int category = selected_category(key);
    found |= CategorySet{1} << (category + 1);
    if constexpr (Details) {
      if (key != supplied) store_code(key, r.normalised.data() + e * kCodeChars);
      if (category >= 0) r.selecting_entry[category] = static_cast<std::uint8_t>(e + 1);
    }
  }
  CategorySet selected = found >> 1;
  constexpr CategorySet kPaired = CategorySet{1} << kPairedCategory;
  if ((selected & kPaired) != 0 && !paired_second_code_present(codes + kSecondListAt)) {
    selected &= ~kPaired;
    if constexpr (Details) r.selecting_entry[kPairedCategory] = 0;
  }

  // The factors of the selected categories, in category order (lowest bit
  // first).
  std::uint32_t combined = kOne;
  if constexpr (Details) {
    for (int c = 0; c < kCategoryCount; ++c) {
      if ((selected >> c) & 1)
        combined = apply_category_factor(combined, SecondaryCategories[c].factor);
      r.combined_after[c] = combined;
    }
  } else {
    for (; selected != 0; selected &= selected - 1)
      combined =
          apply_category_factor(combined, SecondaryCategories[std::countr_zero(selected)].factor);
  }
  return combined;
}

}  // namespace

SecondaryLookup secondary_code_lookup(const char* codes) {
  SecondaryLookup r;
  r.combined_factor = adjust<true>(codes, r);
  return r;
}

std::uint32_t secondary_factor_lookup(const char* codes) {
  SecondaryLookup r;
  return adjust<false>(codes, r);
}

unsigned category_factor(int c) {
  return c >= 0 && c < kCategoryCount ? SecondaryCategories[c].factor : 0;
}

}  // namespace kvpay::detail
