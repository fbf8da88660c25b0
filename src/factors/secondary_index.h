// The search index over the secondary-code categories, built at compile time
// from the category lists.
//
// Every listed code becomes the one-value interval [key, key] and every range
// (L, U) the interval [L + 1, U - 1] of the keys strictly between its bounds
// (code_key.h). Because the lists are disjoint, the intervals are too, so a
// value selects at most one category. The codes are held in a hash table
// without collisions (code_slots.h); the ranges are sorted and padded to a
// power of two for a fixed-step search: a value lies in the last range
// starting at or below it when it does not lie past that range's end.
//
// The build checks what the search relies on and stops compilation when the
// lists break it: every listed text well formed, every range non-empty with
// bounds of equal length, no value listed twice, no two ranges overlapping,
// and no code inside a range of another category. A code inside a range of
// its own category adds nothing and is left out of the index.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "factors/code_key.h"
#include "factors/code_slots.h"
#include "factors/secondary_categories.h"

namespace kvpay::detail {

namespace secondary_index_build {

// A listed code or range of one category, as the keys it selects.
struct Interval {
  CodeKey first;
  CodeKey last;
  int category;
  bool is_code;
};

constexpr CodeKey range_first(const CodeRange& r) { return first_list_key(r.low) + 1; }
constexpr CodeKey range_last(const CodeRange& r) { return first_list_key(r.high) - 1; }

constexpr bool lists_well_formed() {
  for (const SecondaryCategory& c : SecondaryCategories) {
    for (std::string_view code : c.codes)
      if (!is_listed_code(code)) return false;
    for (std::string_view code : c.second_codes)
      if (!is_listed_code(code)) return false;
    for (const CodeRange& r : c.ranges)
      if (!is_listed_code(r.low) || !is_listed_code(r.high) || r.low.size() != r.high.size() ||
          r.low.front() == 'V' || range_first(r) > range_last(r))
        return false;
  }
  return true;
}
static_assert(lists_well_formed(), "a listed code or range bound is malformed");

constexpr std::size_t listed_count() {
  std::size_t n = 0;
  for (const SecondaryCategory& c : SecondaryCategories) n += c.codes.size() + c.ranges.size();
  return n;
}

// Every code and range of C1 to C17, in list order.
constexpr std::array<Interval, listed_count()> listed_intervals() {
  std::array<Interval, listed_count()> out{};
  std::size_t n = 0;
  for (std::size_t k = 0; k < SecondaryCategories.size(); ++k) {
    const SecondaryCategory& c = SecondaryCategories[k];
    const int category = static_cast<int>(k);
    for (std::string_view code : c.codes)
      out[n++] = {first_list_key(code), first_list_key(code), category, true};
    for (const CodeRange& r : c.ranges) out[n++] = {range_first(r), range_last(r), category, false};
  }
  return out;
}
inline constexpr auto kListed = listed_intervals();

constexpr bool overlap(const Interval& a, const Interval& b) {
  return a.first <= b.last && b.first <= a.last;
}

constexpr bool codes_distinct() {
  for (std::size_t i = 0; i < kListed.size(); ++i)
    for (std::size_t j = i + 1; j < kListed.size(); ++j)
      if (kListed[i].is_code && kListed[j].is_code && kListed[i].first == kListed[j].first)
        return false;
  return true;
}

constexpr bool ranges_do_not_overlap() {
  for (std::size_t i = 0; i < kListed.size(); ++i)
    for (std::size_t j = i + 1; j < kListed.size(); ++j)
      if (!kListed[i].is_code && !kListed[j].is_code && overlap(kListed[i], kListed[j]))
        return false;
  return true;
}

constexpr bool codes_outside_ranges_of_other_categories() {
  for (const Interval& code : kListed)
    for (const Interval& range : kListed)
      if (code.is_code && !range.is_code && code.category != range.category && overlap(code, range))
        return false;
  return true;
}

constexpr bool second_codes_distinct() {
  for (const SecondaryCategory& c : SecondaryCategories)
    for (std::size_t i = 0; i < c.second_codes.size(); ++i)
      for (std::size_t j = i + 1; j < c.second_codes.size(); ++j)
        if (second_list_key(c.second_codes[i]) == second_list_key(c.second_codes[j])) return false;
  return true;
}

static_assert(codes_distinct(), "a code is listed twice");
static_assert(ranges_do_not_overlap(), "two ranges overlap");
static_assert(codes_outside_ranges_of_other_categories(),
              "a code lies in a range of another category");
static_assert(second_codes_distinct(), "a second-list code is listed twice");

// A code inside a range of its own category adds nothing to the index.
constexpr bool redundant(const Interval& code) {
  if (!code.is_code) return false;
  for (const Interval& range : kListed)
    if (!range.is_code && range.category == code.category && overlap(code, range)) return true;
  return false;
}

constexpr std::size_t interval_count() {
  std::size_t n = 0;
  for (const Interval& v : kListed) n += !redundant(v);
  return n;
}

inline constexpr std::size_t kIntervalCount = interval_count();

inline constexpr std::size_t kPaddedCount = std::bit_ceil(kIntervalCount);

constexpr std::array<Interval, kPaddedCount> sorted_intervals() {
  std::array<Interval, kPaddedCount> out{};
  std::size_t n = 0;
  for (const Interval& v : kListed)
    if (!redundant(v)) out[n++] = v;
  // Padding past every key: never the last interval starting at or below one.
  for (; n < out.size(); ++n) out[n] = {~CodeKey{0}, 0, -1, false};
  std::sort(out.begin(), out.end(),
            [](const Interval& a, const Interval& b) { return a.first < b.first; });
  return out;
}

inline constexpr auto kIntervals = sorted_intervals();

constexpr bool disjoint() {
  for (std::size_t i = 0; i + 1 < kIntervalCount; ++i)
    if (kIntervals[i].last >= kIntervals[i + 1].first) return false;
  return true;
}
static_assert(disjoint(), "the category intervals overlap");

// The listed codes (code_slots.h), each with its category + 1.
inline constexpr std::size_t kCodeCount = [] {
  std::size_t n = 0;
  for (std::size_t i = 0; i < kIntervalCount; ++i) n += kIntervals[i].is_code;
  return n;
}();
inline constexpr std::size_t kRangeCount = kIntervalCount - kCodeCount;

constexpr DisplacedCodeSlots<kCodeCount, 8, 6> code_slots() {
  std::array<CodeKey, kCodeCount> keys{};
  std::array<std::uint8_t, kCodeCount> values{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < kIntervalCount; ++i)
    if (kIntervals[i].is_code) {
      keys[n] = kIntervals[i].first;
      values[n++] = static_cast<std::uint8_t>(kIntervals[i].category + 1);
    }
  return {keys, values};
}

// The ranges, sorted and padded to a power of two for a fixed-step search.
inline constexpr std::size_t kPaddedRangeCount = std::bit_ceil(kRangeCount);

template <std::size_t N>
struct SearchTable {
  std::array<CodeKey, N> first;
  std::array<CodeKey, N> last;
  std::array<std::int8_t, N> category;
};

constexpr SearchTable<kPaddedRangeCount> range_table() {
  SearchTable<kPaddedRangeCount> t{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < kIntervalCount; ++i)
    if (!kIntervals[i].is_code) {
      t.first[n] = kIntervals[i].first;
      t.last[n] = kIntervals[i].last;
      t.category[n++] = static_cast<std::int8_t>(kIntervals[i].category);
    }
  // Padding past every key: never the last range starting at or below one.
  for (; n < t.first.size(); ++n) t.first[n] = ~CodeKey{0}, t.last[n] = 0, t.category[n] = -1;
  return t;
}

constexpr std::array<CodeKey, SecondaryCategories[kPairedCategory].second_codes.size()>
paired_second_keys() {
  std::array<CodeKey, SecondaryCategories[kPairedCategory].second_codes.size()> out{};
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = second_list_key(SecondaryCategories[kPairedCategory].second_codes[i]);
  return out;
}

}  // namespace secondary_index_build

inline constexpr auto kCodeSlots = secondary_index_build::code_slots();
static_assert(kCodeSlots.built(), "no multiplier spreads the listed codes");
inline constexpr auto kRangeSearch = secondary_index_build::range_table();
// C6's second codes in a table of 32 slots (code_slots.h).
inline constexpr CodeSlots<SecondaryCategories[kPairedCategory].second_codes.size(), 5>
    kPairedSecondCodes(secondary_index_build::paired_second_keys());
static_assert(kPairedSecondCodes.built(), "no multiplier keeps the second codes apart");

// The category (0 for C1 ... 16 for C17) that a normalised first-list entry
// selects by code or range, or -1. For C6 this is only its first-list
// condition. The key is looked for both by its slot among the listed codes
// and among the ranges, and the two results are joined without a branch:
// whether an entry is a listed code, in a range or neither follows no
// pattern, and a branch on it is mispredicted about as often as taken. No
// indexed code lies in a range (the checks above), so at most one of the
// two finds the key.
constexpr int selected_category(CodeKey entry) {
  const unsigned code = static_cast<unsigned>(kCodeSlots.find(entry));  // category + 1, or 0
  const auto& t = kRangeSearch;
  std::size_t at = 0;
  for (std::size_t step = t.first.size() / 2; step > 0; step /= 2)
    at += step & (std::size_t{0} - std::size_t{t.first[at + step] <= entry});
  const unsigned in_range = unsigned{t.first[at] <= entry} & unsigned{entry <= t.last[at]};
  const unsigned range = static_cast<unsigned>(t.category[at] + 1) & (0u - in_range);
  return static_cast<int>(code | range) - 1;
}

// True when a second-list entry, as supplied, equals one of C6's second codes.
constexpr bool is_paired_second_code(CodeKey entry) { return kPairedSecondCodes.contains(entry); }

}  // namespace kvpay::detail
