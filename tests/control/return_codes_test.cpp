// The return-code table: the constants hosts compare against, the table the
// tool and the bindings read, and the README's table of them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kvpay/kvpay.h"

namespace {

TEST(ReturnCodes, ConstantsHoldTheirStableCodes) {
  const std::pair<const char*, const char*> cases[] = {
      {KVPAY_RC_CALCULATED, "00"},
      {KVPAY_RC_OUTLIER, "02"},
      {KVPAY_RC_PROVIDER_EXCLUDED, "53"},
      {KVPAY_RC_GROUP_CODE, "54"},
      {KVPAY_RC_DATES, "55"},
      {KVPAY_RC_DAY_COUNT, "56"},
      {KVPAY_RC_AGE, "57"},
      {KVPAY_RC_BLEND_INDICATOR, "58"},
      {KVPAY_RC_UNREADABLE_NUMBER, "59"},
      {KVPAY_RC_AMOUNT_TOO_LARGE, "61"},
  };
  for (const auto& [constant, code] : cases) EXPECT_STREQ(constant, code);
  // Two characters and the terminator: the constants must stay string literals or arrays, since
  // sizeof on a pointer would give the pointer's size.
  EXPECT_EQ(sizeof KVPAY_RC_CALCULATED, 3u);
}

TEST(ReturnCodes, EveryCodeHasAnOutcome) {
  for (const char* code : {"00", "02", "53", "54", "55", "56", "57", "58", "59", "61"}) {
    const kvpay_return_code* rc = kvpay_return_code_find(code);
    ASSERT_NE(rc, nullptr) << code;
    EXPECT_STREQ(rc->code, code);
    // The expected flag follows the first character, so of these ten codes only "00" and "02"
    // count as calculated.
    EXPECT_EQ(rc->calculated, code[0] == '0' ? 1 : 0);
  }
  // A miss gives a null pointer, whether the code is unknown, empty or null, or the index is one
  // past the end.
  EXPECT_EQ(kvpay_return_code_find("60"), nullptr);
  EXPECT_EQ(kvpay_return_code_find(""), nullptr);
  EXPECT_EQ(kvpay_return_code_find(nullptr), nullptr);
  EXPECT_EQ(kvpay_return_code_at(kvpay_return_code_count()), nullptr);
  EXPECT_STREQ(kvpay_calc_version(), "C07.6");
  EXPECT_STREQ(kvpay_version(), KVPAY_VERSION_STRING);
}

// The rows `| "00" | outcome | ... |` of the README's "### Return codes"
// section, as code and outcome.
std::vector<std::pair<std::string, std::string>> readme_rows() {
  std::ifstream in(std::string(KVPAY_SOURCE_DIR) + "/README.md");
  std::vector<std::pair<std::string, std::string>> rows;
  std::string line;
  bool in_section = false;
  while (std::getline(in, line)) {
    // Any line starting with "#" ends the section unless it is the wanted heading, compared in
    // full, so a renamed heading yields no rows.
    if (line.rfind("#", 0) == 0) in_section = line == "### Return codes";
    if (!in_section || line.rfind("| \"", 0) != 0) continue;
    // | "00" | outcome | when |
    const std::size_t code_end = line.find('"', 3);
    // In the row shown above, the closing quote is at 5 and the next bar at 7, so the outcome
    // starts at 9.
    const std::size_t outcome_begin = line.find("| ", code_end) + 2;
    const std::size_t outcome_end = line.find(" |", outcome_begin);
    rows.emplace_back(line.substr(3, code_end - 3),
                      line.substr(outcome_begin, outcome_end - outcome_begin));
  }
  return rows;
}

TEST(ReturnCodes, ReadmeTableIsTheLibrarysTable) {
  const auto rows = readme_rows();
  // Stops the test on a difference, because the loop looks up the table by row number and a row
  // past the end would give a null pointer. A README that cannot be opened also fails here, with
  // no rows.
  ASSERT_EQ(rows.size(), kvpay_return_code_count()) << "README.md, section \"### Return codes\"";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const kvpay_return_code* rc = kvpay_return_code_at(i);
    EXPECT_EQ(rows[i].first, rc->code) << "README row " << i + 1;
    EXPECT_EQ(rows[i].second, rc->outcome) << "README row " << i + 1 << " (\"" << rc->code << "\")";
  }
}

}  // namespace
