// The hand-checked claims of hand_checked.csv, priced through KVPAY042: each
// claim's values are placed into the records as the tool places them, and
// every figure worked out by hand must be what the call writes.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/csv.h"
#include "common/layout_view.h"
#include "input/convert.h"
#include "kvpay/kvpay.h"

namespace kvpay::cli::test {
namespace {

struct HandChecked {
  std::string id;
  InputRow row;
  std::vector<std::pair<std::string, std::string>> expected;  // column, value
};

void PrintTo(const HandChecked& c, std::ostream* os) { *os << c.id; }

std::vector<std::string> csv_fields(const std::string& line, const char* what) {
  std::vector<std::string> fields;
  const std::string problem = split_csv_row(line, fields);
  if (!problem.empty())
    throw std::runtime_error(std::string("hand_checked.csv: ") + what + ": " + problem);
  return fields;
}

// The cases of the file; the columns it adds to the tool's input columns
// (example, expected, worked) are found by name.
std::vector<HandChecked> load() {
  std::ifstream in(KVPAY_SOURCE_DIR "/tests/cases/hand_checked.csv", std::ios::binary);
  if (!in) throw std::runtime_error("cannot open tests/cases/hand_checked.csv");
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = csv_fields(line, "header");
  std::size_t expected_column = header.size();
  std::vector<std::pair<std::size_t, int>> inputs;  // column, index into layout().inputs
  for (std::size_t i = 0; i < header.size(); ++i) {
    const int input = layout().input_index(header[i]);
    if (input >= 0) inputs.emplace_back(i, input);
    if (header[i] == "expected") expected_column = i;
  }
  if (header.empty() || header[0] != "id" || expected_column == header.size())
    throw std::runtime_error("hand_checked.csv: no id or expected column");

  std::vector<HandChecked> cases;
  while (std::getline(in, line)) {
    const std::vector<std::string> fields = csv_fields(line, "row");
    if (fields.size() != header.size())
      throw std::runtime_error("hand_checked.csv: short row " + line);
    HandChecked c;
    c.id = fields[0];
    c.row.reset(claim_columns().size());
    for (const auto& [column, input] : inputs) {
      InputValue& v = c.row.values[static_cast<std::size_t>(input)];
      v.kind = InputValue::Kind::text;
      v.text = fields[column];
    }
    std::istringstream pairs(fields[expected_column]);
    for (std::string pair; pairs >> pair;) {
      const std::size_t eq = pair.find('=');
      if (eq == std::string::npos) throw std::runtime_error(c.id + ": expected " + pair);
      c.expected.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// The field a column of the tool's output reports, or null.
const kvpay_field* output_field(const std::string& column) {
  if (column == layout().return_code->column) return layout().return_code;
  for (const kvpay_field* f : layout().outputs)
    if (column == f->column) return f;
  return nullptr;
}

// The bytes a field holds when the tool reports `value` for it: digits with
// the point removed, zero-filled to the width; text blank-filled. A value
// with other decimals than the field's cannot be held ("?").
std::string field_bytes(const kvpay_field& f, const std::string& value) {
  if (f.kind != KVPAY_DIGITS)
    return value + std::string(static_cast<std::size_t>(f.width) - value.size(), ' ');
  const std::size_t point = value.find('.');
  const std::size_t decimals = point == std::string::npos ? 0 : value.size() - point - 1;
  if (decimals != static_cast<std::size_t>(f.decimals)) return "?";
  std::string digits = value;
  if (point != std::string::npos) digits.erase(point, 1);
  return std::string(static_cast<std::size_t>(f.width) - digits.size(), '0') + digits;
}

class HandCheckedClaim : public ::testing::TestWithParam<HandChecked> {};

TEST_P(HandCheckedClaim, WritesEveryWorkedFigure) {
  const HandChecked& c = GetParam();
  ClaimRecords records;
  ASSERT_EQ(to_records(c.row, records), "");
  std::array<char, KVPAY_RESULT_RECORD_SIZE> result;
  std::array<char, KVPAY_PAYMENT_RECORD_SIZE> payment;
  result.fill(' ');
  payment.fill(' ');
  result[0] = result[1] = '0';
  ASSERT_EQ(KVPAY042(records.claim.data(), result.data(), payment.data(), nullptr,
                     records.provider.data(), records.wage_index.data()),
            0);
  ASSERT_FALSE(c.expected.empty());
  for (const auto& [column, value] : c.expected) {
    const kvpay_field* f = output_field(column);
    ASSERT_NE(f, nullptr) << "no output column " << column;
    const char* record = f->record_id == KVPAY_RESULT_RECORD ? result.data() : payment.data();
    EXPECT_EQ(std::string(record + f->offset, static_cast<std::size_t>(f->width)),
              field_bytes(*f, value))
        << column << " worked out as " << value;
  }
}

// Test names from the ids, which ctest -R can pick one by one.
std::string test_name(const ::testing::TestParamInfo<HandChecked>& info) {
  std::string name = info.param.id;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, HandCheckedClaim, ::testing::ValuesIn(load()), test_name);

}  // namespace
}  // namespace kvpay::cli::test
