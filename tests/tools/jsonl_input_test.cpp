// JSON Lines rows: values by key, numbers as written, and clear refusals.
#include "input/jsonl_input.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "input/convert.h"

#include "claim_read.h"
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

// Only a problem of the id's own value is given as the id's: a line the
// parser cannot read at the id is invalid JSON as a whole.
TEST(JsonlReader, NamesTheIdOnlyForItsValue) {
  const struct {
    const char* line;
    const char* problem;  // the start of the message
  } cases[] = {
      {R"({"id"::"1", "age": 45})", "invalid JSON ("},
      {R"({"id": true})", "id: expected a string or a number"},
      {R"({"id": {"a": 1}})", "id: expected a string or a number"},
      {R"({"id": "a\x"})", "id: invalid JSON ("},
  };
  JsonlReader reader;
  InputRow row;
  ClaimRecords records;
  bool has_id = false;
  std::string id;
  for (const auto& c : cases) {
    EXPECT_TRUE(reader.to_row(c.line, row).starts_with(c.problem)) << c.line;
    EXPECT_TRUE(reader.to_records(c.line, records, has_id, id).starts_with(c.problem)) << c.line;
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

// Through the named values, as other commands read a line.
ClaimRead through_named_values(JsonlReader& reader, std::string_view line) {
  InputRow row;
  std::string problem = reader.to_row(line, row);
  return test::through_named_values(std::move(problem), row);
}

ClaimRead straight_into_records(JsonlReader& reader, std::string_view line) {
  ClaimRecords records;
  ClaimRead out;
  out.problem = reader.to_records(line, records, out.has_id, out.id);
  if (out.problem.empty()) out.records = bytes_of(records);
  return out;
}

// A line read straight into records gives what the named values give: the
// same records, the same id, and the same problem when several are present
// (those of the line's form first, in the order of its keys; then the
// unknown keys; then text after the object; then the values' own, in the
// order of the input fields, whatever the order of the keys).
TEST(JsonlReader, PlacesRecordsAsItsNamedValuesDo) {
  const char* const lines[] = {
      R"({"id":"1","claim_date":"20240319","status_code":"01","age":33,"group_code":"521",)"
      R"("day_count":13,"outlier_indicator":"Y","treatment_count":3,"charges":101911.18,)"
      R"("second_codes":["8856", "9925"],"provider_effective_date":"20230101",)"
      R"("region_code":"12","exclusion_indicator":"N","first_day_indicator":"Y",)"
      R"("blend_indicator":"1","facility_rate":266.81,"region_factor":1.132,)"
      R"("facility_ratio":1.7741,"cost_ratio":0.109,"site_code":"391",)"
      R"("wage_index_effective_date":"20230101","area_index":1.1915})",
      R"({ "area_index" : -1.0234 , "age" : " 45 ", "claim_date" : "2024-02-29" })",
      R"({"codes": "317; 2860 ;V440", "second_codes": [], "site_code": null})",
      R"({"codes": ["317", "", "1400"], "charges": "20000.00"})",
      R"({"\u0061ge": 45, "sit\u0065_code": "3\u00391"})",
      R"({"id": 7.50, "charges": 1e3})",
      R"({"id": null, "age": 45})",
      R"({"id": "\u00e9t\u00e9", "age": 45})",
      // Values the records refuse.
      R"({"status_code": 1})",
      R"({"codes": 317})",
      R"({"age": ["45"]})",
      R"({"codes": ["317;1"]})",
      R"({"codes": "1;2;3;4;5;6;7;8;9;10;11"})",
      R"({"claim_date": "2024-02-30"})",
      R"({"age": -4})",
      R"({"charges": 1.001})",
      R"({"site_code": "a\tb"})",
      R"({"charges": "x", "age": "y"})",  // two refusals: the first input field's
      R"({"area_index": "x", "claim_date": "y", "codes": 5})",
      // The form of the line comes before the values.
      R"({"age": "x", "charges": true})",
      R"({"age": "x", "zzz": 1, "ag": 2, "agex": 3})",
      R"({"age": "x", "codes": ["1", 2]})",
      R"({"age": "x", "age": 4})",
      R"({"age": 1, "\u0061ge": 2})",
      R"({"id": "a", "age": "x"} junk)",
      R"({"age": "x", "id": "b"})",
      R"({"id": "c", "age": "x")",
      R"({"id": true})",
      R"({"id"::"1", "age": 45})",
      R"({"age":: 45})",
      R"({"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa": 1})",
      "{\"site_code\": \"\xff\"}",
      "",
      "[1]",
  };
  JsonlReader named, straight;  // each reader kept from line to line, as the tool does
  for (const char* line : lines)
    EXPECT_EQ(straight_into_records(straight, line), through_named_values(named, line)) << line;
  for (auto it = std::rbegin(lines); it != std::rend(lines); ++it)
    EXPECT_EQ(straight_into_records(straight, *it), through_named_values(named, *it)) << *it;
}

// Lines at the edges of the plain form, which the reader takes without the
// parser, and just past them, which it leaves to the parser: read straight
// into records, each gives what the named values give.
TEST(JsonlReader, ReadsThePlainFormAsTheParserDoes) {
  using namespace std::string_literals;
  const std::string lines[] = {
      // Blanks wherever JSON allows them, and none.
      R"({"age":45,"charges":20000.00,"codes":["317","V440"]})",
      " \t{ \"age\" : 45 ,\t\"charges\"\t:\t20000.00 , \"codes\" : [ \"317\" , \"V440\" ] }\t \r",
      "{\"age\":45}\r",
      "{\"age\"\r\n:\n45}",
      "{}",
      "  { }  ",
      "{}x",
      "{} \r\n",
      // Numbers as written, whatever they hold: the records judge them.
      R"({"charges": 1e5, "age": 1E+2})",
      R"({"charges": -0, "age": 00})",
      R"({"charges": 1-2, "age": --1})",
      R"({"charges": -, "age": 1.})",
      R"({"charges": 123456789012345678901234567890})",
      R"({"charges": .5})",
      R"({"charges": +1})",
      R"({"charges": 12x})",
      R"({"charges": 1 2})",
      R"({"charges": 1"a"})",
      R"({"charges": 1})",
      R"({"charges":1,"age":2})",
      R"({"charges": 1e})",
      R"({"charges": 0x10})",
      // Values after blanks, and bytes just outside the digits.
      "{\"age\":  -45, \"site_code\":\t\"1\", \"codes\": \n[\"1\"], \"charges\": \r null}",
      R"({"age": 9, "charges": 0, "day_count": -9})",
      R"({"age": /1})",
      R"({"age": :1})",
      R"({"age": ,1})",
      // Numbers into every kind of field, and at the edges of a digit field.
      R"({"charges": 1234567890123456, "age": 999, "day_count": 0})",
      R"({"charges": 12345678901234567, "age": 1000})",
      R"({"cost_ratio": 0.1234, "area_index": 12.3456, "facility_rate": 0.005})",
      R"({"age": 45.0, "day_count": 0.5, "charges": 5., "treatment_count": .0})",
      R"({"claim_date": 20240319, "site_code": 391, "codes": 317, "second_codes": 1})",
      // null and what only starts like it.
      R"({"age": null, "site_code": null})",
      R"({"age": nul})",
      R"({"age": nullx})",
      R"({"age": null1})",
      R"({"age": NULL})",
      R"({"age": n)",
      R"({"age": nu)",
      R"({"age": true})",
      R"({"age": false})",
      // Strings with what the plain form leaves out.
      R"({"site_code": "", "age": ""})",
      "{\"site_code\": \"a\x7f\"}",
      "{\"site_code\": \"a\x1f\"}",
      "{\"site_code\": \"a\tb\"}",
      "{\"site_code\": \"a\0b\"}"s,
      "{\"site_code\": \"ab\"}\0"s,
      "{\"site_code\": \"ab\"\0}"s,
      R"({"site_code": "a\"b"})",
      R"({"site_code": "\u0031"})",
      R"({"site_code": "1\/2"})",
      R"({"site_code": "a\\"})",
      "{\"site_code\": \"\xc3\xa9\"}",
      "{\"site_code\": \"\xc3\"}",
      R"({"site_code": "a}b"})",
      R"({"site_code": "a,b", "age": "1"})",
      R"({"site_code": "45)",
      R"({"site_code": ")",
      R"({"site_code": ["1"]})",
      // Lists.
      R"({"codes": [], "second_codes": [ ]})",
      R"({"codes": ["1",]})",
      R"({"codes": [,"1"]})",
      R"({"codes": ["1" "2"]})",
      R"({"codes": ["1";"2"]})",
      R"({"codes": [null]})",
      R"({"codes": [["1"]]})",
      R"({"codes": ["1", 2]})",
      R"({"codes": [" 1 ", "", "2"]})",
      R"({"codes": ["1","2","3","4","5","6","7","8","9","10","11","12","13"]})",
      R"({"codes": ["12345678901"]})",
      R"({"codes": ["1")",
      R"({"codes": [)",
      R"({"codes": "1; 2 ;"})",
      R"({"codes": ["", "1", "", ""], "second_codes": [""]})",
      R"({"codes": [" 1", "2"], "second_codes": ["1", "2 "]})",
      R"({"codes": [" "], "second_codes": ["1", " ", "2"]})",
      R"({"codes": [";"], "second_codes": ["1", "2;3"]})",
      R"({"codes": ["1;"], "second_codes": [";1"]})",
      R"({"codes": ["1234567", "12345678"], "second_codes": ["1234567"]})",
      R"({"codes": ["abcdefghijklmnopq"], "second_codes": ["abcdefghijklmnop"]})",
      R"({"codes": ["1","2","3","4","5","6","7","8"], "second_codes": ["1","2","3","4","5","6"]})",
      R"({"codes": ["1","2","3","4","5","6","7","8","9"], "second_codes": ["1","2","3","4","5","6","7"]})",
      R"({"codes": ["1","2","3","4","5","6","7","8","",""], "second_codes": ["1","2","3","4","5","6",""]})",
      R"({"codes": ["1","2","3","4","5","6","7","8",""," "], "second_codes": ["1","2","3","4","5","6","","7"]})",
      R"({"second_codes": ["1", "x;"], "codes": ["1", "2", "123456789"]})",
      // Keys.
      R"({"age": 1, "age": 2})",
      R"({"age":1,"age":2})",
      R"({"age":1,"charges":2,"age":3,"charges":4})",
      R"({"id":"a","age":1,"id":"b"})",
      R"({"age" :1,"charges":2})",
      R"({"age":1 ,"charges":2})",
      R"({"age":1, "charges":2})",
      R"({"age":1,"charges"})",
      R"({"age":1,"charges":})",
      R"({"age":1,"chargesx":2})",
      R"({"age":1,"charge":2})",
      R"({"age": 1, "ag": 2})",
      R"({"agee": 1})",
      R"({"age ": 1})",
      R"({"": 1})",
      R"({"\u0061ge": 1})",
      R"({"age" 45})",
      R"({"age"::45})",
      R"({"age":})",
      R"({"age")",
      R"({"age)",
      R"({age: 1})",
      R"({"age": 1,})",
      R"({,"age": 1})",
      R"({"age": 1 "charges": 2})",
      R"({"age": 1; "charges": 2})",
      // The id.
      R"({"id": "a b", "age": 1})",
      R"({"id": 7, "age": 1})",
      R"({"id": -2e3 })",
      R"({"id": null})",
      R"({"id": ""})",
      R"({"id": ["a"]})",
      R"({"id": []})",
      R"({"id": {}})",
      R"({"id": true})",
      R"({"id": nul})",
      R"({"id": "a", "id": "b"})",
      R"({"age": 1, "id": "z"})",
      // Text after the object, and lines cut short.
      R"({"id": "a", "age": 1} x)",
      R"({"id": "a", "age": 1}})",
      R"({"id": "a", "age": 1},)",
      R"({"id": "a", "age": 1} {})",
      R"({"age": 1,)",
      R"({"age":)",
      "{",
      "\"",
      "",
      " ",
      "[]",
      "null",
      "7",
  };
  JsonlReader named, straight;
  for (const std::string& line : lines)
    EXPECT_EQ(straight_into_records(straight, line), through_named_values(named, line)) << line;
}

// Lines changed at random, byte by byte and by JSON's own tokens, from two
// good lines: read straight into records, each gives what the named values
// give.
TEST(JsonlReader, ReadsChangedLinesAsTheParserDoes) {
  const std::string good[] = {
      R"({"id":"1","claim_date":"20240319","status_code":"01","age":33,"group_code":"521",)"
      R"("day_count":13,"outlier_indicator":"Y","treatment_count":3,"charges":101911.18,)"
      R"("codes":["2900", "V5861", "6960"],"second_codes":["8856", "9925"],)"
      R"("provider_effective_date":"20230101","region_code":"12","exclusion_indicator":"N",)"
      R"("first_day_indicator":"Y","blend_indicator":"1","facility_rate":266.81,)"
      R"("region_factor":1.132,"facility_ratio":1.7741,"cost_ratio":0.109,"site_code":"391",)"
      R"("wage_index_effective_date":"20230101","area_index":1.1915})",
      R"({ "id" : 7 , "age" : "45" , "codes" : "317;V440" , "site_code" : null })",
  };
  const std::string tokens[] = {
      " ", "\t",   "\r",   "\"",   "\\",  "\\u0061", "{",       "}",  "[",
      "]", ",",    ":",    "null", "nul", "true",    "1",       "-",  "e5",
      ".", "\x7f", "\x1f", "\xff", "x",   "\"\"",    "[\"1\"]", "{}", std::string(1, '\0')};
  std::mt19937 random(20240319);
  JsonlReader named, straight;
  for (int n = 0; n < 4000; ++n) {
    std::string line = good[static_cast<std::size_t>(n) % std::size(good)];
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
      const std::size_t at = random() % (line.size() + 1);
      switch (random() % 3) {
        case 0:
          line.insert(at, tokens[random() % std::size(tokens)]);
          break;
        case 1:
          if (at < line.size()) line.erase(at, 1);
          break;
        default:
          if (at < line.size()) line[at] = static_cast<char>(random() % 256);
          break;
      }
    }
    ASSERT_EQ(straight_into_records(straight, line), through_named_values(named, line)) << line;
  }
}

// A column whose name is longer than the reader compares in one go is found
// as any other.
TEST(JsonlReader, FindsAColumnOfALongName) {
  const ColumnSet columns({"short", "a_column_whose_name_is_longer_than_thirty_two_bytes"});
  JsonlReader reader(columns);
  InputRow row;
  ASSERT_EQ(reader.to_row(R"({"a_column_whose_name_is_longer_than_thirty_two_bytes": "v",)"
                          R"( "short": "s"})",
                          row),
            "");
  EXPECT_EQ(row.values[0].text, "s");
  EXPECT_EQ(row.values[1].text, "v");
  EXPECT_NE(reader.to_row(R"({"a_column_whose_name_is_longer_than_thirty_two_bytez": 1})", row)
                .find("unknown key"),
            std::string::npos);
}

// Names whose key (the name and its quote) ends at either side of each word
// the reader compares: each is found, and a key that differs from one in its
// last byte, or is one byte longer or shorter, is no column's.
TEST(JsonlReader, FindsColumnsOfEveryLengthAndNoOther) {
  std::vector<std::string> names;
  for (std::size_t n : {1, 7, 8, 15, 16, 23, 24, 31, 32, 33}) {
    std::string name;
    for (std::size_t i = 0; i < n; ++i) name += static_cast<char>('a' + (i + n) % 26);
    names.push_back(name);
  }
  const ColumnSet columns(std::vector<std::string_view>(names.begin(), names.end()));
  JsonlReader reader(columns);
  InputRow row;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    ASSERT_EQ(reader.to_row("{\"" + name + "\": \"v\"}", row), "") << name;
    EXPECT_EQ(row.values[i].text, "v") << name;
    std::string changed = name;
    changed.back() = changed.back() == 'z' ? 'a' : static_cast<char>(changed.back() + 1);
    for (const std::string& other : {changed, name + "x", name.substr(0, name.size() - 1)}) {
      if (other.empty() || columns.index(other) >= 0) continue;
      EXPECT_EQ(reader.to_row("{\"" + other + "\": \"v\"}", row), "unknown key: '" + other + "'")
          << other;
    }
  }
}

}  // namespace
}  // namespace kvpay::cli::test
