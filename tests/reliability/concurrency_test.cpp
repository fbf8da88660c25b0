// Sixteen threads pricing a mixed set of claims at once get, byte for byte,
// what the same claims give when priced one by one. Half of the threads go
// through the C entry point, half through kvpay::price with an observer, so
// the traced path is exercised concurrently as well.
#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kvpay/kvpay.hpp"
#include "support/claim_fixture.h"

namespace kvpay::test {
namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 3;
constexpr int kRandomClaims = 480;

// Digits of value, zero-padded to the field's width.
void set_number(ClaimFixture& f, const detail::Field& field, unsigned long long value) {
  std::string text = std::to_string(value);
  if (text.size() < static_cast<std::size_t>(field.width))
    text.insert(0, field.width - text.size(), '0');
  f.set(field, text);
}

// Folds every step an observer sees into one number, so two traces of the
// same claim can be compared without keeping them.
class TraceDigest : public Observer {
 public:
  void on_step(const TraceStep& step) override {
    mix(step.step);
    mix(step.note);
    for (const TraceValue& v : step.values) {
      mix(v.name);
      mix(v.text);
      mix(static_cast<std::uint64_t>(v.units));
      mix(static_cast<std::uint64_t>(v.scale));
    }
    ++steps_;
  }
  std::uint64_t digest() const { return hash_ ^ steps_; }

 private:
  void mix(std::string_view s) {
    for (unsigned char c : s) hash_ = (hash_ ^ c) * 1099511628211ull;
    hash_ = (hash_ ^ 0xff) * 1099511628211ull;
  }
  void mix(std::uint64_t x) {
    for (int i = 0; i < 8; ++i) hash_ = (hash_ ^ ((x >> (8 * i)) & 0xff)) * 1099511628211ull;
  }
  std::uint64_t hash_ = 14695981039346656037ull;
  std::uint64_t steps_ = 0;
};

// Claims chosen to reach every kind of outcome.
std::vector<ClaimFixture> chosen_claims() {
  std::vector<ClaimFixture> claims;
  auto add = [&](auto change) {
    ClaimFixture f;
    change(f);
    claims.push_back(f);
  };
  add([](ClaimFixture&) {});  // calculated, blend "4"
  // Outliers: the step runs for status "30" with 'Y' and for any other status.
  add([](ClaimFixture& f) {
    f.set(claim::outlier_indicator, "Y");
    set_number(f, claim::charges, 2000000);
    set_number(f, provider::cost_ratio, 500);
  });
  add([](ClaimFixture& f) {
    f.set(claim::status_code, "01");
    set_number(f, claim::day_count, 12);
    set_number(f, claim::charges, 4000000);
    set_number(f, provider::cost_ratio, 600);
    f.set(provider::blend_indicator, "2");
    set_number(f, provider::facility_rate, 500000);
  });
  // Long stays, past the 21 scaled days.
  for (unsigned days : {22u, 30u, 100u, 365u, 9999u})
    add([days](ClaimFixture& f) {
      set_number(f, claim::day_count, days);
      set_number(f, provider::facility_ratio, 12345);
      f.set(claim::status_code, "01");
      set_number(f, claim::charges, 99999999);
      set_number(f, provider::cost_ratio, 999);
    });
  // Rejections, one per edit and for the two late checks.
  add([](ClaimFixture& f) { f.set(provider::exclusion_indicator, "Y"); });
  add([](ClaimFixture& f) { f.set(claim::group_code, "004"); });
  add([](ClaimFixture& f) { f.set(claim::claim_date, "20050101"); });
  add([](ClaimFixture& f) { f.set(claim::day_count, "00000"); });
  add([](ClaimFixture& f) { f.set(claim::age, "0 4"); });
  add([](ClaimFixture& f) { f.set(provider::blend_indicator, "5"); });
  add([](ClaimFixture& f) { f.set(claim::treatment_count, "0A1"); });
  add([](ClaimFixture& f) {
    set_number(f, claim::day_count, 99999);
    f.set(claim::code_list, "317    2860   V440   ");
  });
  // Entered with a code other than "00": nothing is computed.
  add([](ClaimFixture& f) { f.set_return_code("  "); });
  return claims;
}

// Claims drawn from a fixed seed, varying every field the calculation reads.
std::vector<ClaimFixture> drawn_claims() {
  static constexpr const char* kGroupCodes[] = {"012", "023", "424", "433", "523", "100",
                                                "001", "579", "1A0", "004", "580"};
  static constexpr const char* kCodes[] = {
      "317",  "3180", "2860", "V440", "51900", "63630", "40301", "1399",  "22381", "25002", "260",
      "3071", "042",  "2910", "3910", "44024", "2900",  "29383", "30789", "9999",  ""};
  static constexpr const char* kSecondCodes[] = {"9221", "9925", "1234", ""};
  std::mt19937 rng(20070115);
  auto pick = [&rng](auto& list) { return list[rng() % std::size(list)]; };
  auto below = [&rng](unsigned long long n) { return rng() % n; };

  std::vector<ClaimFixture> claims;
  for (int i = 0; i < kRandomClaims; ++i) {
    ClaimFixture f;
    set_number(f, claim::day_count, below(8) == 0 ? 22 + below(2000) : 1 + below(21));
    set_number(f, claim::age, 1 + below(110));
    f.set(claim::group_code, pick(kGroupCodes));
    f.set(claim::status_code, below(2) ? "30" : "01");
    f.set(claim::outlier_indicator, below(2) ? "Y" : "N");
    f.set(claim::first_day_code, below(4) == 0 ? "D" : " ");
    set_number(f, claim::treatment_count, below(20));
    set_number(f, claim::charges, below(1000) * below(100000));
    for (int k = 1; k <= claim::code_list.entries; ++k)
      f.set_code(claim::code_list, k, pick(kCodes));
    for (int j = 1; j <= claim::second_code_list.entries; ++j)
      f.set_code(claim::second_code_list, j, pick(kSecondCodes));
    f.set(provider::region_code, below(3) == 0 ? "02" : "01");
    f.set(provider::first_day_indicator, below(2) ? "Y" : "N");
    f.set(provider::blend_indicator, std::string(1, static_cast<char>('1' + below(4))));
    set_number(f, provider::facility_rate, below(1000000));
    set_number(f, provider::region_factor, 800 + below(400));
    set_number(f, provider::facility_ratio, below(100000));
    set_number(f, provider::cost_ratio, below(1000));
    f.set(provider::site_code, below(2) ? "   " : "001");
    std::string area = std::to_string(1000000 + 5000 + below(20000)).substr(1);
    if (below(8) == 0) area.back() = static_cast<char>(area.back() + 0x40);  // negative
    f.set(wage_index::area_index, area);
    claims.push_back(f);
  }
  return claims;
}

struct Priced {
  std::string result, payment;
  std::uint64_t trace = 0;
  bool guards = false;
  bool operator==(const Priced&) const = default;
};

Priced price_through_entry(ClaimFixture f) {
  f.call();
  return {std::string(f.result.view()), std::string(f.payment.view()), 0, f.guards_intact()};
}

Priced price_observed(ClaimFixture f) {
  TraceDigest digest;
  kvpay::price(f.claim.data(), f.result.data(), f.payment.data(), f.provider.data(), f.wage.data(),
               &digest);
  return {std::string(f.result.view()), std::string(f.payment.view()), digest.digest(),
          f.guards_intact()};
}

TEST(Concurrency, SixteenThreadsGetTheBytesOfOneByOnePricing) {
  std::vector<ClaimFixture> claims = chosen_claims();
  for (ClaimFixture& f : drawn_claims()) claims.push_back(f);
  const int n = static_cast<int>(claims.size());

  // One by one, on this thread.
  std::vector<Priced> serial(n), serial_observed(n);
  std::map<std::string, int> codes;
  int long_stays_calculated = 0;
  for (int i = 0; i < n; ++i) {
    serial[i] = price_through_entry(claims[i]);
    serial_observed[i] = price_observed(claims[i]);
    ASSERT_TRUE(serial[i].guards) << "claim " << i;
    ASSERT_EQ(serial[i].result, serial_observed[i].result) << "claim " << i;
    ASSERT_EQ(serial[i].payment, serial_observed[i].payment) << "claim " << i;
    const std::string rc = serial[i].result.substr(0, 2);
    ++codes[rc];
    const kvpay_return_code* known = kvpay_return_code_find(rc.c_str());
    if (known && known->calculated && claims[i].get(claim::day_count) > "00021")
      ++long_stays_calculated;
  }
  // The mix reaches every kind of outcome, or the comparison proves little.
  EXPECT_GT(codes["00"], 0);
  EXPECT_GT(codes["02"], 0);
  for (const char* rejected : {"53", "54", "55", "56", "57", "58", "59", "61"})
    EXPECT_GT(codes[rejected], 0) << rejected;
  EXPECT_GT(codes["  "], 0);
  EXPECT_GT(long_stays_calculated, 0);

  // All at once: every thread prices every claim, starting at its own place.
  std::vector<std::vector<std::string>> mismatches(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      const bool observed = t % 2 == 1;
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round)
        for (int k = 0; k < n; ++k) {
          const int i = (k + t * n / kThreads) % n;
          const Priced got = observed ? price_observed(claims[i]) : price_through_entry(claims[i]);
          const Priced& want = observed ? serial_observed[i] : serial[i];
          if (!(got == want))
            mismatches[t].push_back("thread " + std::to_string(t) + " claim " + std::to_string(i));
        }
    });
  for (std::thread& th : threads) th.join();

  for (const auto& list : mismatches)
    for (const std::string& m : list) ADD_FAILURE() << m << " differs from its one-by-one result";
}

}  // namespace
}  // namespace kvpay::test
