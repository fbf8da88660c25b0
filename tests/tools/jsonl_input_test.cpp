// JSON Lines rows: values by key, numbers as written, and clear refusals.
#include "input/jsonl_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  ASSERT_EQ(
      reader.to_row(R"({"id": 7, "charges": 20000.00 , "age": "45", "codes": ["317", "V440"],)"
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

// Every key is found whatever the order of the keys (the reader tries the
// column after the last key's first), and a key of one row is no repeat in
// the next.
TEST(JsonlReader, FindsKeysInAnyOrder) {
  std::vector<std::string_view> columns;
  for (const kvpay_field* f : layout().inputs) columns.emplace_back(f->column);
  std::vector<std::string_view> reversed(columns.rbegin(), columns.rend());
  std::vector<std::string_view> shuffled;  // odd places first, then even ones
  for (std::size_t i = 1; i < columns.size(); i += 2) shuffled.push_back(columns[i]);
  for (std::size_t i = 0; i < columns.size(); i += 2) shuffled.push_back(columns[i]);
  JsonlReader reader;
  InputRow row;
  for (const auto* order : {&columns, &reversed, &shuffled, &columns}) {
    std::string line = "{";
    for (std::string_view c : *order) {
      if (line.size() > 1) line += ", ";
      line.append("\"").append(c).append("\": \"").append(c).append("\"");
    }
    line += "}";
    ASSERT_EQ(reader.to_row(line, row), "") << line;
    for (std::string_view c : columns) EXPECT_EQ(value_of(row, c).text, c) << line;
  }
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
      {R"({"age": 45} {"age": 46})", "text follows the JSON object"},
      {R"({"id": "j6"} trailing)", "text follows the JSON object"},
      {R"({"id": "j6", "age": true} trailing)", "age: expected a string or a number"},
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

// A row refused for the text after its object keeps the object's id, with
// quotes and braces inside strings taken as text.
TEST(JsonlReader, TextAfterTheObjectKeepsItsId) {
  const struct {
    const char* line;
    const char* id;
  } cases[] = {{R"({"id": "j6"} trailing)", "j6"},
               {R"({"id": "a\"}b", "codes": ["{"]} ,)", "a\"}b"},
               {R"(  {"id": 7}x)", "7"}};
  JsonlReader reader;
  InputRow row;
  for (const auto& c : cases) {
    EXPECT_EQ(reader.to_row(c.line, row), "text follows the JSON object") << c.line;
    EXPECT_TRUE(row.has_id) << c.line;
    EXPECT_EQ(row.id, c.id) << c.line;
  }
}

}  // namespace
}  // namespace kvpay::cli::test
