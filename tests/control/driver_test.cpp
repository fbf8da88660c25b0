// The driver through the exported entry point: what each kind of call
// writes, the edits and their order, and the rejections "59" and "61".
#include <gtest/gtest.h>

#include <string>

#include "support/claim_fixture.h"

namespace kvpay::test {
namespace {

// The bytes of a record outside the ReturnCode and CalcVersion.
std::string untouched_result_bytes(const ClaimFixture& f) {
  // Takes bytes 2 to 56, between the return code and the version, so the copy leaves out just what
  // a rejected call may change.
  return std::string(f.result.view().substr(2, 55));
}

// Holds copies of the records as strings, so a later call that writes into the fixture's buffers
// cannot change a snapshot already taken. The result record is held without its code and version,
// which a test has to check separately.
struct Snapshot {
  std::string claim, result_body, payment, reserved, provider, wage;
  explicit Snapshot(const ClaimFixture& f)
      : claim(f.claim.view()),
        result_body(untouched_result_bytes(f)),
        payment(f.payment.view()),
        reserved(f.reserved.view()),
        provider(f.provider.view()),
        wage(f.wage.view()) {}
  bool operator==(const Snapshot&) const = default;
};

// A rejected call writes its code and the version, nothing else.
void expect_rejected(ClaimFixture& f, const std::string& code) {
  const Snapshot before(f);
  // A rejected claim is still a completed call and returns 0; the reason stands only in the return
  // code. A null record address gives -1 instead.
  EXPECT_EQ(f.call(), 0);
  EXPECT_EQ(f.return_code(), code);
  EXPECT_EQ(f.get(result::calc_version), "C07.6");
  EXPECT_TRUE(Snapshot(f) == before) << "a rejected call wrote more than its code";
  EXPECT_TRUE(f.guards_intact());
}

TEST(Driver, CalculatedCallWritesOnlyItsOutputBytes) {
  ClaimFixture f;
  const std::string claim_before(f.claim.view()), provider_before(f.provider.view()),
      wage_before(f.wage.view()), reserved_before(f.reserved.view());
  const std::string result_gap(f.result.view().substr(2, 5));
  ASSERT_EQ(f.call(), 0);
  EXPECT_EQ(f.return_code(), "00");
  EXPECT_EQ(f.get(result::calc_version), "C07.6");
  EXPECT_EQ(std::string(f.result.view().substr(2, 5)), result_gap);
  EXPECT_EQ(f.payment.view()[188], '0');
  EXPECT_EQ(f.get(payment::stay_payment), "000201736");
  EXPECT_EQ(std::string(f.claim.view()), claim_before);
  EXPECT_EQ(std::string(f.provider.view()), provider_before);
  EXPECT_EQ(std::string(f.wage.view()), wage_before);
  EXPECT_EQ(std::string(f.reserved.view()), reserved_before);
  EXPECT_TRUE(f.guards_intact());
}

TEST(Driver, CodeOtherThan00OnEntrySkipsEverything) {
  // Only an exact "00" on entry starts the calculation. The list holds a blank code, a rejection
  // code, the calculated code "02" and a half-filled "0 "; each must come back unchanged.
  for (const char* code : {"  ", "58", "02", "0 "}) {
    ClaimFixture f;
    f.set(provider::exclusion_indicator, "Y");  // would fail an edit if one ran
    f.set_return_code(code);
    // The entry code is passed as the expected one: the skipped call keeps it but still writes the
    // version.
    expect_rejected(f, code);
  }
}

TEST(Driver, NullRecordAddressTouchesNothing) {
  ClaimFixture f;
  const Snapshot before(f);
  const std::string rc = f.return_code();
  char* c = f.claim.data();
  char* r = f.result.data();
  char* p = f.payment.data();
  char* v = f.provider.data();
  char* w = f.wage.data();
  // Each of these five calls leaves out one required record and must return -1 before writing
  // anything. The reserved record is null in all of them, so the successful call at the end is
  // what shows that its absence is not the cause.
  EXPECT_EQ(KVPAY042(nullptr, r, p, nullptr, v, w), -1);
  EXPECT_EQ(KVPAY042(c, nullptr, p, nullptr, v, w), -1);
  EXPECT_EQ(KVPAY042(c, r, nullptr, nullptr, v, w), -1);
  EXPECT_EQ(KVPAY042(c, r, p, nullptr, nullptr, w), -1);
  EXPECT_EQ(KVPAY042(c, r, p, nullptr, v, nullptr), -1);
  EXPECT_TRUE(Snapshot(f) == before);
  // The snapshot leaves out the code and the version, so both are checked here. The version still
  // holds the fixture's fill, whereas a rejected call would have overwritten it.
  EXPECT_EQ(f.return_code(), rc);
  EXPECT_EQ(f.get(result::calc_version), "rrrrr");
  // The reserved record alone may be null.
  EXPECT_EQ(KVPAY042(c, r, p, nullptr, v, w), 0);
  EXPECT_EQ(f.return_code(), "00");
}

TEST(Driver, ReservedRecordDoesNotMatter) {
  ClaimFixture a, b;
  std::memset(b.reserved.data(), '\xff', 16);
  a.call();
  b.call();
  EXPECT_EQ(a.result.view(), b.result.view());
  EXPECT_EQ(a.payment.view(), b.payment.view());
}

struct EditCase {
  const char* name;
  const Field* field;
  const char* value;
  const char* code;  // "00" when the edit passes
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class Edits : public ::testing::TestWithParam<EditCase> {};

TEST_P(Edits, DecideTheCode) {
  const EditCase& c = GetParam();
  ClaimFixture f;
  f.set(*c.field, c.value);
  if (std::string(c.code) == "00") {
    EXPECT_EQ(f.call(), 0);
    EXPECT_EQ(f.return_code(), "00") << c.name;
  } else {
    expect_rejected(f, c.code);
  }
}

// Rows sit on both sides of the limits. Group codes are compared as bytes from "001" to "579",
// less an excluded list, so "1A0" passes while "004" fails. Equal dates pass, and one day in the
// wrong direction fails. Day count and age need a digit in every byte, so "0001 " fails although
// it could be taken for 1. Blend indicators "0" and "5" fall just outside the accepted range.
const EditCase kEditCases[] = {
    {"exclusion_Y", &provider::exclusion_indicator, "Y", "53"},
    {"exclusion_lower_y", &provider::exclusion_indicator, "y", "00"},
    {"group_001", &claim::group_code, "001", "00"},
    {"group_579", &claim::group_code, "579", "00"},
    {"group_000", &claim::group_code, "000", "54"},
    {"group_580", &claim::group_code, "580", "54"},
    {"group_blank", &claim::group_code, "   ", "54"},
    {"group_excluded_first", &claim::group_code, "004", "54"},
    {"group_excluded_last", &claim::group_code, "527", "54"},
    {"group_003", &claim::group_code, "003", "00"},
    {"group_006", &claim::group_code, "006", "00"},
    {"group_528", &claim::group_code, "528", "00"},
    {"group_1A0", &claim::group_code, "1A0", "00"},
    {"claim_date_equal_provider", &claim::claim_date, "20060101", "00"},
    {"claim_date_before_provider", &claim::claim_date, "20051231", "55"},
    {"provider_date_after_claim", &provider::effective_date, "20070116", "55"},
    {"wage_date_equal_claim", &wage_index::effective_date, "20070115", "00"},
    {"wage_date_after_claim", &wage_index::effective_date, "20070116", "55"},
    {"day_count_1", &claim::day_count, "00001", "00"},
    {"day_count_0", &claim::day_count, "00000", "56"},
    {"day_count_blank", &claim::day_count, "0001 ", "56"},
    {"age_001", &claim::age, "001", "00"},
    {"age_000", &claim::age, "000", "57"},
    {"age_letter", &claim::age, "04A", "57"},
    {"age_blank", &claim::age, " 40", "57"},
    {"blend_0", &provider::blend_indicator, "0", "58"},
    {"blend_5", &provider::blend_indicator, "5", "58"},
    {"blend_blank", &provider::blend_indicator, " ", "58"},
    {"blend_1", &provider::blend_indicator, "1", "00"},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs each to be
// unique, so a new row must follow both rules.
INSTANTIATE_TEST_SUITE_P(Table, Edits, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Driver, FirstFailingEditWins) {
  // Every edit fails; the codes appear in edit order as each is mended.
  ClaimFixture f;
  f.set(provider::exclusion_indicator, "Y");
  f.set(claim::group_code, "000");
  f.set(claim::claim_date, "19990101");
  f.set(claim::day_count, "00000");
  f.set(claim::age, "000");
  f.set(provider::blend_indicator, "9");
  // Entry i mends the field behind code 53 + i, so the order here must follow the codes: "55"
  // gives index 2, the claim date.
  const std::pair<const Field*, const char*> mends[] = {{&provider::exclusion_indicator, "N"},
                                                        {&claim::group_code, "100"},
                                                        {&claim::claim_date, "20070115"},
                                                        {&claim::day_count, "00003"},
                                                        {&claim::age, "040"},
                                                        {&provider::blend_indicator, "4"}};
  for (const char* code : {"53", "54", "55", "56", "57", "58"}) {
    // A rejected round leaves its code in the record, and an entry code other than "00" would make
    // the next call skip the edits and hand the old code back.
    f.set_return_code("00");
    expect_rejected(f, code);
    const auto& [field, value] = mends[std::stoi(code) - 53];
    f.set(*field, value);
  }
  f.set_return_code("00");
  f.call();
  EXPECT_EQ(f.return_code(), "00");
}

TEST(Driver, GroupCodeMissNeverReturns60) {
  ClaimFixture f;
  f.set(claim::group_code, "100");
  f.set_code(claim::code_list, 1, "2939");
  f.call();
  EXPECT_EQ(f.return_code(), "00");
  EXPECT_EQ(f.get(result::group_factor), "105");
}

// The condition, when given, steers the call onto a path that reads the field; the same bad value
// without it may pass.
struct UnreadableCase {
  const char* name;
  const Field* field;
  const char* value;
  const Field* condition_field;  // set before the call when not null
  const char* condition_value;
  const char* code;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class Unreadable : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(Unreadable, RejectsOnlyFieldsTheClaimReads) {
  const UnreadableCase& c = GetParam();
  ClaimFixture f;
  if (c.condition_field) f.set(*c.condition_field, c.condition_value);
  f.set(*c.field, c.value);
  if (std::string(c.code) == "59") {
    expect_rejected(f, "59");
  } else {
    f.call();
    EXPECT_EQ(f.return_code(), c.code) << c.name;
  }
}

// Some rows pair up on the same bad bytes: charges of "00000000x" give "59" with status "01", when
// the outlier step reads them, and "00" without it. The last byte of the area index may carry a
// sign: "01000p" is readable as a negative number, "01000z" is not, and a "p" further in is
// rejected. The last row has both an unreadable treatment count and a zero day count and gets
// "56", because the edits run before that number is read.
const UnreadableCase kUnreadableCases[] = {
    {"treatment_count", &claim::treatment_count, "0 1", nullptr, nullptr, "59"},
    {"area_index_blank", &wage_index::area_index, "01000 ", nullptr, nullptr, "59"},
    {"area_index_letter_inside", &wage_index::area_index, "0p0000", nullptr, nullptr, "59"},
    {"area_index_negative_is_readable", &wage_index::area_index, "01000p", nullptr, nullptr, "00"},
    {"area_index_sign_past_y", &wage_index::area_index, "01000z", nullptr, nullptr, "59"},
    {"region_factor_selected", &provider::region_factor, "1.00", &provider::region_code, "02",
     "59"},
    {"region_factor_selected_12", &provider::region_factor, "abcd", &provider::region_code, "12",
     "59"},
    {"region_factor_not_selected", &provider::region_factor, "1.00", nullptr, nullptr, "00"},
    {"charges_outlier_runs", &claim::charges, "00000000x", &claim::status_code, "01", "59"},
    {"charges_outlier_skipped", &claim::charges, "00000000x", nullptr, nullptr, "00"},
    {"charges_outlier_indicator_Y", &claim::charges, "         ", &claim::outlier_indicator, "Y",
     "59"},
    {"cost_ratio_outlier_runs", &provider::cost_ratio, "0.50", &claim::status_code, "  ", "59"},
    {"cost_ratio_outlier_skipped", &provider::cost_ratio, "0.50", nullptr, nullptr, "00"},
    {"facility_rate_blend_1", &provider::facility_rate, "       ", &provider::blend_indicator, "1",
     "59"},
    {"facility_rate_blend_3", &provider::facility_rate, "000001-", &provider::blend_indicator, "3",
     "59"},
    {"facility_rate_blend_4", &provider::facility_rate, "       ", nullptr, nullptr, "00"},
    {"facility_ratio_keeps_neutral_factor", &provider::facility_ratio, "0.100", nullptr, nullptr,
     "00"},
    {"edits_come_first", &claim::treatment_count, "abc", &claim::day_count, "00000", "56"},
};

INSTANTIATE_TEST_SUITE_P(Table, Unreadable, ::testing::ValuesIn(kUnreadableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Driver, AmountTooLargeRejectsWith61) {
  struct Case {
    const char* name;
    void (*prepare)(ClaimFixture&);
  };
  const Case cases[] = {
      // 99,999 days at about 600 a day is far beyond 9 digits.
      {"stay", [](ClaimFixture& f) { f.set(claim::day_count, "99999"); }},
      // 9,999,999.99 charges x 9.999 cost ratio does not fit the estimated cost.
      {"estimated_cost",
       [](ClaimFixture& f) {
         // Charges and cost ratio are read when the outlier step runs, and this status makes it
         // run. The product is about 99,990,000, ten times what nine digits with two decimals can
         // hold.
         f.set(claim::status_code, "01");
         f.set(claim::charges, "999999999");
         f.set(provider::cost_ratio, "9999");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClaimFixture f;
    c.prepare(f);
    // The overflow appears only during the calculation, yet no partial amount may be left in the
    // result or payment record.
    expect_rejected(f, "61");
  }
}

TEST(Driver, CallsAreIndependent) {
  // Two different claims run one after the other in the same records, and each is compared with
  // the same claim run in fresh ones, so anything carried over from the first call would show in
  // the second.
  ClaimFixture alone_a, alone_b, both;
  alone_b.set(claim::day_count, "00025");
  alone_b.set_code(claim::code_list, 1, "317");
  alone_a.call();
  alone_b.call();
  both.call();
  EXPECT_EQ(both.result.view(), alone_a.result.view());
  both.set(claim::day_count, "00025");
  both.set_code(claim::code_list, 1, "317");
  both.set_return_code("00");
  both.call();
  EXPECT_EQ(both.result.view(), alone_b.result.view());
  EXPECT_EQ(both.payment.view(), alone_b.payment.view());
}

}  // namespace
}  // namespace kvpay::test
