// A claim's six records, each surrounded by guard bytes, filled field by
// field; for tests that call the routine as a host does.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "kvpay/kvpay.h"
#include "records/layout.h"

namespace kvpay::test {

using detail::Field;
using detail::Record;
namespace claim = detail::claim;
namespace result = detail::result;
namespace payment = detail::payment;
namespace provider = detail::provider;
namespace wage_index = detail::wage_index;

inline constexpr std::size_t kGuard = 16;
inline constexpr char kGuardByte = '\x5a';

// A record with guard bytes on both sides, prefilled with `fill`.
template <std::size_t N>
struct Guarded {
  std::array<char, kGuard + N + kGuard> bytes;
  explicit Guarded(char fill = ' ') {
    bytes.fill(kGuardByte);
    std::memset(data(), fill, N);
  }
  char* data() { return bytes.data() + kGuard; }
  const char* data() const { return bytes.data() + kGuard; }
  std::string_view view() const { return {data(), N}; }
  bool guards_intact() const {
    for (std::size_t i = 0; i < kGuard; ++i)
      if (bytes[i] != kGuardByte || bytes[kGuard + N + i] != kGuardByte) return false;
    return true;
  }
};

// A valid claim priced with every factor neutral where a field allows it:
// 3 days, age 40 (factor 1.00), group code 100 (not in the group table, no
// principal code: factor 1.00), no codes, site code given (1.00), facility
// ratio zero (1.00), area index 1.0000, region factor 1.000, first-day factor
// 1.19, status code "30" without 'Y' (no outlier step), blend "4".
struct ClaimFixture {
  Guarded<KVPAY_CLAIM_RECORD_SIZE> claim;
  Guarded<KVPAY_RESULT_RECORD_SIZE> result{'r'};
  Guarded<KVPAY_PAYMENT_RECORD_SIZE> payment{'p'};
  Guarded<16> reserved{'x'};
  Guarded<KVPAY_PROVIDER_RECORD_SIZE> provider;
  Guarded<KVPAY_WAGE_INDEX_RECORD_SIZE> wage;

  ClaimFixture() {
    set(detail::claim::claim_date, "20070115");
    set(detail::claim::status_code, "30");
    set(detail::claim::age, "040");
    set(detail::claim::group_code, "100");
    set(detail::claim::day_count, "00003");
    set(detail::claim::outlier_indicator, "N");
    set(detail::claim::treatment_count, "000");
    set(detail::claim::charges, "000000000");
    set(detail::provider::region_code, "01");
    set(detail::provider::effective_date, "20060101");
    set(detail::provider::exclusion_indicator, "N");
    set(detail::provider::first_day_indicator, "N");
    set(detail::provider::blend_indicator, "4");
    set(detail::provider::facility_rate, "0000000");
    set(detail::provider::region_factor, "1000");
    set(detail::provider::facility_ratio, "00000");
    set(detail::provider::cost_ratio, "0000");
    set(detail::provider::site_code, "001");
    set(detail::wage_index::effective_date, "20060101");
    set(detail::wage_index::area_index, "010000");
    set_return_code("00");
  }

  char* record(Record r) {
    switch (r) {
      case Record::claim:
        return claim.data();
      case Record::result:
        return result.data();
      case Record::payment:
        return payment.data();
      case Record::provider:
        return provider.data();
      case Record::wage_index:
        return wage.data();
    }
    return nullptr;
  }

  // Sets a field; a shorter text is padded with blanks on the right.
  void set(const Field& f, std::string_view text) {
    char* p = record(f.record) + f.offset;
    std::memset(p, ' ', f.width);
    std::memcpy(p, text.data(), std::min<std::size_t>(text.size(), f.width));
  }
  // Sets entry k (1-based) of a code list.
  void set_code(const Field& list, int k, std::string_view code) {
    char* p = record(list.record) + list.offset + (k - 1) * list.entry_width();
    std::memset(p, ' ', list.entry_width());
    std::memcpy(p, code.data(), std::min<std::size_t>(code.size(), list.entry_width()));
  }
  void set_return_code(std::string_view rc) { std::memcpy(result.data(), rc.data(), 2); }

  std::string get(const Field& f) { return std::string(record(f.record) + f.offset, f.width); }
  std::string return_code() { return std::string(result.data(), 2); }

  int call() {
    return KVPAY042(claim.data(), result.data(), payment.data(), reserved.data(), provider.data(),
                    wage.data());
  }
  bool guards_intact() const {
    return claim.guards_intact() && result.guards_intact() && payment.guards_intact() &&
           reserved.guards_intact() && provider.guards_intact() && wage.guards_intact();
  }
};

}  // namespace kvpay::test
