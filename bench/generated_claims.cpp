#include "generated_claims.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace kvpay::bench {
namespace {

template <class T>
const T& pick(Draw& d, std::span<const T> from) {
  return from[static_cast<std::size_t>(d.between(0, static_cast<std::int64_t>(from.size()) - 1))];
}

// Codes that select a category, one or two of most categories (C6 by a
// listed code and by a range, C10, C16 and C17 by a range as well).
constexpr std::string_view kCategoryCodes[] = {
    "317",   "3180",  "2860",  "51900", "V440", "63630", "5845",  "40301", "V451",
    "22381", "1400",  "25002", "260",   "3071", "0380",  "0390",  "2910",  "3910",
    "44024", "49121", "V4611", "56960", "V441", "6960",  "73000", "9654",  "9680"};
// Codes that select no category.
constexpr std::string_view kPlainCodes[] = {"4019",  "7820", "V5861", "486",
                                            "42731", "4280", "5990",  "78650"};
// Codes of the principal table, which decide the group factor when the group
// code is not in the group table.
constexpr std::string_view kPrincipalCodes[] = {"2900", "2939", "30789", "29410", "2930"};
// Second-list codes: the first three are C6's.
constexpr std::string_view kSecondCodes[] = {"9221", "9225", "9925", "8856", "3893"};
// Group codes of the group table, and valid ones outside it.
constexpr std::string_view kTableGroups[] = {"012", "023", "424", "425", "426", "427", "428", "429",
                                             "430", "431", "432", "433", "521", "522", "523"};
constexpr std::string_view kOtherGroups[] = {"001", "100", "190", "250", "300",
                                             "350", "480", "500", "579"};
constexpr std::string_view kRegionCodes[] = {"02", "12", "05", "  "};
constexpr std::string_view kBlends[] = {"1", "2", "3", "4"};

std::string digits(std::int64_t value, int width) {
  std::string text = std::to_string(value);
  text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

std::string date_in(Draw& d, int year) {
  return std::to_string(year) + digits(d.between(1, 12), 2) + digits(d.between(1, 28), 2);
}

// `count` distinct codes from `pools`, each entry drawn from the pool of its
// place (the last pool for any place after the last).
std::vector<std::string_view> distinct_codes(
    Draw& d, std::size_t count, std::span<const std::span<const std::string_view>> pools) {
  std::vector<std::string_view> codes;
  while (codes.size() < count) {
    const auto pool = pools[std::min(codes.size(), pools.size() - 1)];
    const std::string_view code = pick(d, pool);
    bool taken = false;
    for (std::string_view c : codes) taken = taken || c == code;
    if (!taken) codes.push_back(code);
  }
  return codes;
}

// What every generated claim draws the same way: dates, age, group code,
// the provider's figures and the area index.
ClaimRecords drawn_claim(Draw& d, std::size_t number) {
  ClaimRecords c;
  c.set("claim", "claim_date", date_in(d, 2024))
      .set_number("claim", "age", d.between(1, 99))
      .set("claim", "group_code",
           d.chance(50) ? pick<std::string_view>(d, kTableGroups)
                        : pick<std::string_view>(d, kOtherGroups))
      .set("claim", "first_day_code", d.chance(10) ? "D" : " ")
      .set_number("claim", "treatment_count", d.between(0, 5))
      .set_codes("second_code_list", {});
  c.set("provider", "region_code", pick<std::string_view>(d, kRegionCodes))
      .set("provider", "effective_date", "20230101")
      .set("provider", "exclusion_indicator", "N")
      .set("provider", "first_day_indicator", d.chance(30) ? "Y" : "N")
      .set("provider", "blend_indicator", kBlends[number % std::size(kBlends)])
      .set_number("provider", "facility_rate", d.between(0, 999999))  // up to 9999.99
      .set_number("provider", "region_factor", d.between(800, 1300))  // 0.800 to 1.300
      .set_number("provider", "facility_ratio", d.between(0, 20000))  // 0.0000 to 2.0000
      .set("provider", "site_code", d.chance(40) ? "   " : digits(d.between(1, 999), 3));
  c.set("wage_index", "effective_date", "20230101")
      .set_number("wage_index", "area_index", d.between(8000, 15000));  // 0.8000 to 1.5000
  return c;
}

ClaimRecords typical_claim(Draw& d, std::size_t number) {
  const std::span<const std::string_view> any_first[] = {kCategoryCodes, kPlainCodes};
  const std::span<const std::string_view> principal_first[] = {kPrincipalCodes, kCategoryCodes,
                                                               kPlainCodes};
  ClaimRecords c = drawn_claim(d, number);
  const std::size_t code_count = static_cast<std::size_t>(d.between(2, 3));
  c.set_codes("code_list", d.chance(30) ? distinct_codes(d, code_count, principal_first)
                                        : distinct_codes(d, code_count, any_first));
  c.set_number("claim", "day_count", d.between(1, 8));
  // Either the outlier step is skipped, and the charges may be large, or
  // it runs and the estimated cost (charges times cost ratio, at most
  // 3,500.00) stays below every threshold these factors give (the fixed
  // amount of 6,200.00 area-adjusted at the lowest area index and region
  // factor, 0.800 each, is 4,960.00).
  const bool skipped = d.chance(50);
  c.set("claim", "status_code",
        skipped        ? "30"
        : d.chance(50) ? "30"
                       : "01")
      .set("claim", "outlier_indicator", skipped ? "N" : "Y");
  if (skipped)
    c.set_number("claim", "charges", d.between(0, 12000000))  // up to 120,000.00
        .set_number("provider", "cost_ratio", d.between(100, 1000));
  else
    c.set_number("claim", "charges", d.between(0, 500000))  // up to 5,000.00
        .set_number("provider", "cost_ratio", d.between(100, 700));
  return c;
}

ClaimRecords heavy_claim(Draw& d, std::size_t number) {
  const std::span<const std::string_view> category_codes[] = {kCategoryCodes};
  const std::span<const std::string_view> second_codes[] = {kSecondCodes};
  ClaimRecords c = drawn_claim(d, number);
  c.set_codes("code_list",
              distinct_codes(d, static_cast<std::size_t>(d.between(6, 8)), category_codes))
      .set_codes("second_code_list",
                 distinct_codes(d, static_cast<std::size_t>(d.between(1, 2)), second_codes))
      .set_number("claim", "day_count", d.between(22, 60))
      .set("claim", "status_code", "01")
      .set("claim", "outlier_indicator", "Y")
      // An estimated cost of 600,000.00 or more, above the threshold of any
      // stay of 60 days at these factors, and at most 3,000,000.00, so that
      // every payment figure fits its field.
      .set_number("claim", "charges", d.between(100000000, 300000000))
      .set_number("provider", "cost_ratio", d.between(600, 1000));
  return c;
}

// The code lists of the tool's generator: the same codes, drawn the same way.
constexpr std::string_view kToolCodes[] = {
    "317",   "3180",  "2860",  "51900", "V440",  "63630", "5845", "40301", "V451",
    "1400",  "22381", "25002", "260",   "3071",  "0380",  "2910", "3910",  "44024",
    "49121", "V4611", "56960", "V441",  "6960",  "73000", "9654", "9680",  "2900",
    "2939",  "30789", "4019",  "7820",  "V5861", "486",   "42731"};

ClaimRecords tool_claim(Draw& d, std::size_t number) {
  const std::span<const std::string_view> tool_codes[] = {kToolCodes};
  const std::span<const std::string_view> second_codes[] = {kSecondCodes};
  const std::int64_t stay = d.between(0, 2);
  const std::int64_t days = stay == 0   ? d.between(1, 9)
                            : stay == 1 ? d.between(10, 21)
                                        : d.between(22, 60);
  ClaimRecords c = drawn_claim(d, number);
  c.set_codes("code_list", distinct_codes(d, static_cast<std::size_t>(d.between(0, 8)), tool_codes))
      .set_codes("second_code_list",
                 distinct_codes(d, static_cast<std::size_t>(d.between(0, 2)), second_codes))
      .set_number("claim", "day_count", d.chance_per_mille(2) ? 0 : days)
      .set("claim", "status_code", d.chance(30) ? "30" : "01")
      .set("claim", "outlier_indicator", d.chance(50) ? "Y" : "N")
      .set_number("claim", "charges", d.between(0, 11999999))  // below 120,000.00
      .set_number("provider", "cost_ratio", d.between(100, 1000));
  if (d.chance_per_mille(2)) c.set_number("claim", "age", 0);
  if (d.chance_per_mille(2)) c.set("provider", "blend_indicator", "5");
  if (d.chance_per_mille(5)) c.set("provider", "exclusion_indicator", "Y");
  return c;
}

}  // namespace

ClaimRecords ClaimStream::next() {
  const std::size_t number = number_++;
  switch (mix_) {
    case Mix::typical:
      return typical_claim(draw_, number);
    case Mix::heavy:
      return heavy_claim(draw_, number);
    case Mix::tool:
      return tool_claim(draw_, number);
  }
  std::abort();
}

std::vector<ClaimRecords> generated_claims(Mix mix, std::size_t count, std::uint64_t seed) {
  ClaimStream stream(mix, seed);
  std::vector<ClaimRecords> claims;
  claims.reserve(count);
  while (claims.size() < count) claims.push_back(stream.next());
  return claims;
}

}  // namespace kvpay::bench
