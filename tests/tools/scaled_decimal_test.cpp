// Decimal texts read and printed exactly, and placed into digit fields: the
// cases of tests/cases/decimal_text.csv, which the Python module's tests
// read as well, and the printing of values no text of the file gives.
#include "common/scaled_decimal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/csv.h"
#include "common/decimal_text.h"
#include "common/messages.h"
#include "input/convert.h"
#include "tool_fields.h"

namespace kvpay::cli::test {
namespace {

// One line of the file: the text, what reading it gives (its units and
// scale, and those printed; or the problem), and what placing it into a
// claim column's field gives (the bytes, or the reason it is refused,
// after the quoted text).
struct DecimalCase {
  std::string text, units, scale, printed, column, placed, refusal;
};

void PrintTo(const DecimalCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

std::vector<DecimalCase> decimal_cases() {
  const std::string path = std::string(KVPAY_CASES_DIR) + "/decimal_text.csv";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<DecimalCase> cases;
  std::string line;
  std::vector<std::string> f;
  const std::vector<std::string> header = {"text",   "units",  "scale",  "printed",
                                           "column", "placed", "refusal"};
  for (bool first = true; std::getline(in, line); first = false) {
    const std::string problem = split_csv_row(line, f);
    if (!problem.empty() || f.size() != header.size())
      throw std::runtime_error(path + ": '" + line + "': not " + std::to_string(header.size()) +
                               " fields " + problem);
    if (first) {
      if (f != header) throw std::runtime_error(path + ": unexpected header " + line);
      continue;
    }
    cases.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
  }
  return cases;
}

// The units column as a number: an optional minus and digits.
__int128 units_of(const std::string& text) {
  __int128 units = 0;
  for (char c : text.substr(text.starts_with('-') ? 1 : 0)) {
    if (c < '0' || c > '9') throw std::runtime_error("units '" + text + "' is no whole number");
    units = units * 10 + (c - '0');
  }
  return text.starts_with('-') ? -units : units;
}

class DecimalText : public testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalText, ReadsAsTheFileSays) {
  const DecimalCase& c = GetParam();
  const DecimalReading read = ScaledDecimal::read(c.text);
  if (c.units == "not a decimal number" || c.units == "too many digits") {
    EXPECT_EQ(read.problem, c.units == "too many digits" ? DecimalProblem::too_many_digits
                                                         : DecimalProblem::not_decimal);
    return;
  }
  ASSERT_TRUE(read) << "refused";
  EXPECT_TRUE(read.value.units == units_of(c.units)) << "units, not " << c.units;
  EXPECT_EQ(read.value.scale, std::stoi(c.scale));
  EXPECT_EQ(read.value.text(), c.printed);
  // Appended after what a text holds already, which stays as it was.
  std::string out = "x: ";
  read.value.append_to(out);
  EXPECT_EQ(out, "x: " + c.printed);
  // What is printed reads back as the same value at the same scale.
  const DecimalReading again = ScaledDecimal::read(c.printed);
  ASSERT_TRUE(again) << c.printed;
  EXPECT_TRUE(again.value.units == read.value.units) << c.printed;
  EXPECT_EQ(again.value.scale, read.value.scale) << c.printed;
}

TEST_P(DecimalText, PlacesIntoTheFieldAsTheFileSays) {
  const DecimalCase& c = GetParam();
  const kvpay_field& f = input_field(c.column.c_str());
  const std::string blank(static_cast<std::size_t>(f.width), ' ');
  // The field's own rule, and the one that every reader places by.
  std::string by_decimal = blank, by_value = blank;
  const std::string problem = put_decimal(c.text, f, by_decimal.data());
  InputValue v;
  v.kind = InputValue::Kind::text;
  v.text = c.text;
  EXPECT_EQ(put_value(f, v, by_value.data()), problem);
  EXPECT_EQ(by_value, by_decimal);
  if (!c.placed.empty()) {
    EXPECT_EQ(problem, "");
    EXPECT_EQ(by_decimal, c.placed);
  } else {
    EXPECT_EQ(problem, cli::quoted(c.text) + " " + c.refusal);
    EXPECT_EQ(by_decimal, blank) << "a refused value writes nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecimalText, testing::ValuesIn(decimal_cases()));

TEST(DecimalText, ReadsTheFirstProblemMet) {
  // A limit passed before a byte that does not belong is the problem; limits
  // on either side of the point and in all.
  const struct {
    const char* text;
    DecimalLimits limits;
    DecimalProblem problem;
  } cases[] = {
      {"", {}, DecimalProblem::not_decimal},
      {"-1", {.sign = false}, DecimalProblem::not_decimal},
      {"1", {.sign = false}, DecimalProblem::none},
      {"123.4", {.whole = 2}, DecimalProblem::too_many_digits},
      {"12.34", {.whole = 2}, DecimalProblem::none},
      {"1.234", {.decimals = 2}, DecimalProblem::too_many_digits},
      {"12.34", {.digits = 3}, DecimalProblem::too_many_digits},
      {"12.3", {.digits = 3}, DecimalProblem::none},
      {"123x", {.whole = 2}, DecimalProblem::too_many_digits},
      {"x123", {.whole = 2}, DecimalProblem::not_decimal},
      {"12x3", {.whole = 2}, DecimalProblem::not_decimal},
      // However wide the limits, no more digits than the units hold.
      {"123456789012345678901234567890123456789",
       {.whole = 50, .digits = 50},
       DecimalProblem::too_many_digits},
      {"12345678901234567890123456789012345678", {.whole = 50, .digits = 50}, DecimalProblem::none},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScaledDecimal::read(c.text, c.limits).problem, c.problem) << c.text;
}

TEST(ScaledText, PlacesThePointAndTheSign) {
  // Values of 64 bits, by the path of every row's figures, and beyond them.
  const __int128 ten_to_the_twenty = static_cast<__int128>(10000000000) * 10000000000;
  const __int128 lowest = static_cast<__int128>(static_cast<unsigned __int128>(1) << 127);
  const __int128 highest = ~static_cast<__int128>(0) ^ lowest;
  const struct {
    __int128 units;
    int scale;
    const char* text;
  } cases[] = {
      {1, 2, "0.01"},
      {12345, 2, "123.45"},
      {7, 0, "7"},
      {5, 5, "0.00005"},
      {0, 2, "0.00"},
      {100000, 5, "1.00000"},
      {-10234, 4, "-1.0234"},
      {-5, 0, "-5"},
      {-1, 3, "-0.001"},
      {std::numeric_limits<long long>::min(), 4, "-922337203685477.5808"},
      {std::numeric_limits<long long>::max(), 0, "9223372036854775807"},
      {static_cast<__int128>(std::numeric_limits<long long>::max()) + 1, 0, "9223372036854775808"},
      {static_cast<__int128>(std::numeric_limits<long long>::min()) - 1, 2,
       "-92233720368547758.09"},
      {ten_to_the_twenty + 5, 2, "1000000000000000000.05"},
      {-ten_to_the_twenty, 0, "-100000000000000000000"},
      {lowest, 0, "-170141183460469231731687303715884105728"},
      {highest, 40, "0.0170141183460469231731687303715884105727"}};
  for (const auto& c : cases) {
    EXPECT_EQ(scaled_text(c.units, c.scale), c.text) << c.text;
    std::string out = "x: ";
    ScaledDecimal{c.units, c.scale}.append_to(out);
    EXPECT_EQ(out, std::string("x: ") + c.text);
    const bool narrow = c.units >= std::numeric_limits<long long>::min() &&
                        c.units <= std::numeric_limits<long long>::max();
    if (!narrow) continue;
    out = "x: ";
    append_scaled_text(out, static_cast<long long>(c.units), c.scale);
    EXPECT_EQ(out, std::string("x: ") + c.text);
  }
}

TEST(ScaledDecimal, AlignsToALargerScale) {
  EXPECT_TRUE((ScaledDecimal{150, 2}.units_at(4) == 15000));
  EXPECT_TRUE((ScaledDecimal{-7, 0}.units_at(3) == -7000));
  EXPECT_TRUE((ScaledDecimal{42, 3}.units_at(3) == 42));
}

}  // namespace
}  // namespace kvpay::cli::test
