// JSON Lines rows: values by key, numbers as written, and clear refusals.
#include "input/jsonl_input.h"

#include <gtest/gtest.h>

#include "tool_fields.h"

namespace kvpay::cli::test {
namespace {

using Kind = InputValue::Kind;

const InputValue& value_of(const InputRow& row, std::string_view column) {
  return row.values[static_cast<std::size_t>(layout().input_index(column))];
}

TEST(JsonlReader, TakesValuesByKey) {
  JsonlReader reader;
  InputRow row;
  ASSERT_EQ(reader.to_row(R"({"id": 7, "charges": 20000.00 , "age": "45", "codes": ["317", "V440"],)"
                          R"( "site_code": null, "claim_date": "2024-03-15"}  )",
                          row),
            "");
  EXPECT_TRUE(row.has_id);
  EXPECT_EQ(row.id, "7");
  EXPECT_EQ(value_of(row, "charges").kind, Kind::number);
  EXPECT_EQ(value_of(row, "charges").text, "20000.00");  // as written, not as a double
  EXPECT_EQ(value_of(row, "age").kind, Kind::text);
  EXPECT_EQ(value_of(row, "age").text, "45");
  EXPECT_EQ(value_of(row, "codes").kind, Kind::list);
  EXPECT_EQ(value_of(row, "codes").items, (std::vector<std::string>{"317", "V440"}));
  EXPECT_EQ(value_of(row, "site_code").kind, Kind::absent);
  EXPECT_EQ(value_of(row, "day_count").kind, Kind::absent);

  // The reader keeps nothing from one row to the next.
  ASSERT_EQ(reader.to_row(R"({"id": "x\"y"})", row), "");
  EXPECT_EQ(row.id, "x\"y");
  EXPECT_EQ(value_of(row, "charges").kind, Kind::absent);
  ASSERT_EQ(reader.to_row("{}", row), "");
  EXPECT_FALSE(row.has_id);
}

TEST(JsonlReader, RefusesWhatIsNotAClaimObject) {
  const struct {
    const char* line;
    const char* problem;  // a part of the message
  } cases[] = {
      {R"({"age": 45, "day_cont": 3, "x": 1})", "unknown key: 'day_cont', 'x'"},
      {R"({"age": 45, "age": 46})", "key 'age' appears twice"},
      {R"({"id": 1, "id": 2})", "key 'id' appears twice"},
      {R"([1, 2])", "expected a JSON object"},
      {R"("text")", "expected a JSON object"},
      {R"({"age": 45)", "invalid JSON"},
      {R"({"age": 45} {"age": 46})", "text after the JSON object"},
      {R"({"age": true})", "age: expected a string or a number, not true or false"},
      {R"({"age": {"v": 1}})", "age: expected a string or a number, not an object"},
      {R"({"codes": ["317", 2860]})", "codes: expected a list of strings"},
      {R"({"id": [1]})", "id: expected a string or a number"},
      {"{\"site_code\": \"\xff\"}", "invalid JSON"},
      {"", "invalid JSON"},
  };
  JsonlReader reader;
  InputRow row;
  for (const auto& c : cases) {
    const std::string problem = reader.to_row(c.line, row);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.line << " -> " << problem;
  }
}

}  // namespace
}  // namespace kvpay::cli::test
