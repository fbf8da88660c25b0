#include "bench_claims.h"

#include <cstdint>
#include <string_view>

namespace kvpay::bench {
namespace {

// A valid claim that every set starts from: a 3-day stay at a provider with
// its own region factor, a facility ratio of 0.2500, status "30" without
// outlier indicator (no outlier step), blend "4".
ClaimRecords base_claim() {
  ClaimRecords c;
  c.set("claim", "claim_date", "20070115")
      .set("claim", "status_code", "30")
      .set_number("claim", "age", 40)
      .set("claim", "group_code", "424")
      .set_number("claim", "day_count", 3)
      .set("claim", "outlier_indicator", "N")
      .set("claim", "first_day_code", " ")
      .set_number("claim", "treatment_count", 1)
      .set_number("claim", "charges", 250000)  // 2500.00
      .set_codes("code_list", {"4019", "317"})
      .set_codes("second_code_list", {});
  c.set("provider", "region_code", "02")
      .set("provider", "effective_date", "20060101")
      .set("provider", "exclusion_indicator", "N")
      .set("provider", "first_day_indicator", "N")
      .set("provider", "blend_indicator", "4")
      .set_number("provider", "facility_rate", 98765)  // 987.65
      .set_number("provider", "region_factor", 1050)   // 1.050
      .set_number("provider", "facility_ratio", 2500)  // 0.2500
      .set_number("provider", "cost_ratio", 400)       // 0.400
      .set("provider", "site_code", "001");
  c.set("wage_index", "effective_date", "20060101")
      .set_number("wage_index", "area_index", 10873);  // 1.0873
  return c;
}

// One typical claim: what differs from the base claim.
struct Typical {
  std::int64_t days;
  std::string_view group_code;
  std::vector<std::string_view> codes;
  std::string_view status_code;  // "01": the outlier step runs and finds no outlier
  std::string_view blend;
  std::int64_t facility_ratio;  // ten-thousandths; 0 gives the ratio factor 1.00
  std::int64_t age;
};

ClaimRecords typical_claim(const Typical& t) {
  ClaimRecords c = base_claim();
  c.set_number("claim", "day_count", t.days)
      .set("claim", "group_code", t.group_code)
      .set_codes("code_list", t.codes)
      .set("claim", "status_code", t.status_code)
      .set_number("claim", "age", t.age)
      .set("provider", "blend_indicator", t.blend)
      .set_number("provider", "facility_ratio", t.facility_ratio);
  return c;
}

}  // namespace

std::vector<ClaimRecords> typical_claims() {
  // Group codes 424, 430, 521 and 012 are in the group table; 100, 250, 190
  // and 300 are not, so the principal code decides ("2900" and "30789" are
  // in its table). Codes selecting a category: 317 (C1), 25002 (C7), 3910
  // (C12), 2860 (C2), 56960 (C15), 49121 and V4611 (C14), 3071 (C9).
  const Typical mix[] = {
      {3, "424", {"4019", "317"}, "30", "4", 2500, 40},
      {2, "100", {"2900", "25002", "486"}, "01", "2", 1000, 67},
      {5, "430", {"42731", "3910"}, "30", "3", 0, 52},
      {1, "521", {"V5861", "486"}, "01", "4", 5000, 81},
      {7, "250", {"486", "2860", "4019"}, "30", "1", 500, 33},
      {4, "012", {"7820", "56960"}, "01", "4", 1500, 74},
      {6, "190", {"49121", "4019", "V4611"}, "30", "2", 0, 58},
      {8, "300", {"30789", "3071"}, "01", "4", 3000, 46},
  };
  std::vector<ClaimRecords> claims;
  for (const Typical& t : mix) claims.push_back(typical_claim(t));
  return claims;
}

ClaimRecords heavy_claim() {
  ClaimRecords c = base_claim();
  // Group code 100 is not in the group table and 22381 not in the principal
  // table: both searches run. The codes select C6 (with second code 9221),
  // C1, C2, C3, C4, C5, C7 and C8.
  c.set("claim", "status_code", "01")
      .set_number("claim", "age", 72)
      .set("claim", "group_code", "100")
      .set_number("claim", "day_count", 60)
      .set_number("claim", "treatment_count", 3)
      .set_number("claim", "charges", 25000000)  // 250000.00
      .set_codes("code_list", {"22381", "317", "2860", "51900", "63630", "40301", "25002", "260"})
      .set_codes("second_code_list", {"9221"});
  c.set("provider", "first_day_indicator", "Y")
      .set("provider", "blend_indicator", "1")
      .set_number("provider", "facility_ratio", 5000)  // 0.5000: ratio factor 1.23
      .set_number("provider", "cost_ratio", 900)       // 0.900
      .set("provider", "site_code", "   ");
  return c;
}

ClaimRecords rejected_claim() {
  ClaimRecords c = base_claim();
  c.set("provider", "blend_indicator", "5");
  return c;
}

}  // namespace kvpay::bench
