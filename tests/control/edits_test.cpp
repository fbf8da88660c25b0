// The edits on their own: each test as its definition states it (byte
// comparisons of the listed data), on every 3-byte group code and age and on
// dates with bytes of every kind, and the edits run together in the order
// of kEdits.
#include "control/edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "steps/trace.h"

namespace kvpay::test {
namespace {

namespace claim = detail::claim;
namespace provider = detail::provider;
namespace wage_index = detail::wage_index;
using detail::Field;

// Records holding one claim's input, and the call over them.
struct Inputs {
  std::array<char, detail::kRecordSize[0]> claim_record;
  std::array<char, detail::kRecordSize[3]> provider_record;
  std::array<char, detail::kRecordSize[4]> wage_record;
  detail::Call call{};

  Inputs() {
    claim_record.fill(' ');
    provider_record.fill(' ');
    wage_record.fill(' ');
    call.claim = claim_record.data();
    call.provider = provider_record.data();
    call.wage_index = wage_record.data();
    // A claim that passes every edit.
    set(claim::claim_date, "20070115");
    set(claim::group_code, "100");
    set(claim::day_count, "00003");
    set(claim::age, "040");
    set(provider::effective_date, "20060101");
    set(provider::exclusion_indicator, "N");
    set(provider::blend_indicator, "4");
    set(wage_index::effective_date, "20060101");
  }
  char* bytes(const Field& f) {
    char* r = f.record == detail::Record::claim      ? claim_record.data()
              : f.record == detail::Record::provider ? provider_record.data()
                                                     : wage_record.data();
    return r + f.offset;
  }
  void set(const Field& f, std::string_view v) { std::copy_n(v.data(), f.width, bytes(f)); }
};

constexpr int kGroupEdit = 1, kDateEdit = 2, kDayCountEdit = 3, kAgeEdit = 4;

TEST(GroupCodeEdit, EveryThreeByteCodeAsDefined) {
  // Fails unless "001" <= code <= "579" byte by byte and the code is not
  // listed; any byte 0x00 to 0xFF in any position.
  ASSERT_TRUE(std::is_sorted(detail::ExcludedGroupCodes.begin(), detail::ExcludedGroupCodes.end()));
  Inputs in;
  char* code = in.bytes(claim::group_code);
  for (std::uint32_t v = 0; v < (1u << 24); ++v) {
    code[0] = static_cast<char>(v >> 16);
    code[1] = static_cast<char>(v >> 8);
    code[2] = static_cast<char>(v);
    const std::string_view text(code, 3);
    const bool listed = std::binary_search(detail::ExcludedGroupCodes.begin(),
                                           detail::ExcludedGroupCodes.end(), text);
    const bool invalid = text < "001" || text > "579" || listed;
    ASSERT_EQ(detail::kEdits[kGroupEdit].fails(in.call), invalid) << std::hex << v;
  }
}

TEST(AgeEdit, EveryThreeByteAgeAsDefined) {
  // Fails unless all three bytes are digits and not all '0'.
  Inputs in;
  char* age = in.bytes(claim::age);
  for (std::uint32_t v = 0; v < (1u << 24); ++v) {
    age[0] = static_cast<char>(v >> 16);
    age[1] = static_cast<char>(v >> 8);
    age[2] = static_cast<char>(v);
    const bool digits = std::all_of(age, age + 3, [](char b) { return b >= '0' && b <= '9'; });
    const bool invalid = !digits || std::string_view(age, 3) == "000";
    ASSERT_EQ(detail::kEdits[kAgeEdit].fails(in.call), invalid) << std::hex << v;
  }
}

TEST(DayCountEdit, DigitsAndNotZero) {
  struct Case {
    std::string value;
    bool fails;
  };
  const Case cases[] = {
      {"00001", false},
      {"10000", false},
      {"99999", false},
      {"00000", true},
      {"0000 ", true},
      {" 0001", true},
      {"0001 ", true},
      {"0000A", true},
      {"000/0", true},
      {"000:0", true},
      {std::string("0000\0", 5), true},
      {std::string("\xB0"
                   "0001",
                   5),
       true},
      {std::string("0001\xF9", 5), true},
  };
  for (const Case& c : cases) {
    Inputs in;
    in.set(claim::day_count, c.value);
    EXPECT_EQ(detail::kEdits[kDayCountEdit].fails(in.call), c.fails) << c.value;
  }
}

TEST(DateEdit, ByteOrderOfTheDates) {
  // The claim date against each effective date, byte by byte as unsigned
  // values: bytes above 0x7F order after every ASCII byte.
  struct Case {
    std::string claim_date, provider_date, wage_date;
    bool fails;
  };
  const Case cases[] = {
      {"20070115", "20070115", "20070115", false},
      {"20070115", "20070116", "20060101", true},
      {"20070115", "20060101", "20070116", true},
      {"20070115", "20070114", "20070114", false},
      {"30000000", "29999999", "29999999", false},
      {"2007011\x80", "20070119", "20070119", false},
      {"20070119", "2007011\x80", "20070101", true},
      {"\xFF"
       "0000000",
       "99999999", "99999999", false},
      {"99999999",
       "\xFF"
       "0000000",
       "00000000", true},
      {std::string("2007011\0", 8), "20070101", "20070101", false},
      {"20070101", std::string("2007010\0", 8), "20070101", false},
      {"        ", "        ", "        ", false},
      {"        ", std::string(7, ' ') + "!", "        ", true},
  };
  for (const Case& c : cases) {
    Inputs in;
    in.set(claim::claim_date, c.claim_date);
    in.set(provider::effective_date, c.provider_date);
    in.set(wage_index::effective_date, c.wage_date);
    EXPECT_EQ(detail::kEdits[kDateEdit].fails(in.call), c.fails)
        << c.claim_date << " " << c.provider_date << " " << c.wage_date;
  }
}

TEST(DateEdit, RandomDatesAsTextComparison) {
  // Dates sharing a random prefix, then random bytes.
  std::mt19937_64 random(7);
  Inputs in;
  const Field* dates[] = {&claim::claim_date, &provider::effective_date,
                          &wage_index::effective_date};
  for (int i = 0; i < 200000; ++i) {
    std::string base(8, ' ');
    for (char& b : base) b = static_cast<char>(random());
    std::string values[3];
    for (int d = 0; d < 3; ++d) {
      values[d] = base;
      for (std::size_t k = random() % 9; k < 8; ++k) values[d][k] = static_cast<char>(random());
      in.set(*dates[d], values[d]);
    }
    const bool fails = values[0] < values[1] || values[2] > values[0];
    ASSERT_EQ(detail::kEdits[kDateEdit].fails(in.call), fails) << i;
  }
}

TEST(EditStep, FirstFailureInTableOrder) {
  // Each edit's field set to a passing or a failing value at random: the
  // edits run together give the code of the first in kEdits that fails.
  struct Choice {
    const Field* field;
    std::string_view pass, fail;
  };
  const Choice choices[] = {
      {&provider::exclusion_indicator, "N", "Y"},
      {&claim::group_code, "100", "004"},
      {&claim::claim_date, "20070115", "19990101"},
      {&claim::day_count, "00003", "00000"},
      {&claim::age, "040", "0 0"},
      {&provider::blend_indicator, "4", "5"},
  };
  std::mt19937 random(3);
  detail::NoTrace no_trace;
  for (int i = 0; i < 2000; ++i) {
    Inputs in;
    for (const Choice& c : choices) in.set(*c.field, random() % 3 == 0 ? c.fail : c.pass);
    const char* want = nullptr;
    for (const detail::Edit& e : detail::kEdits)
      if (e.fails(in.call)) {
        want = e.code;
        break;
      }
    const char* got = detail::edit_step(in.call, no_trace);
    ASSERT_EQ(got == nullptr, want == nullptr) << i;
    if (want != nullptr) {
      ASSERT_STREQ(got, want) << i;
    }
  }
}

}  // namespace
}  // namespace kvpay::test
