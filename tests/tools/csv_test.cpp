// The CSV grammar: splitting rows into fields and quoting fields on output.
#include "common/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvpay::cli {
namespace {

using Fields = std::vector<std::string>;

// The delimiters the cases are run with: each case is written with commas,
// and for another delimiter every comma of it becomes that byte.
constexpr char kDelimiters[] = {',', '\t', ';', '|', ' ', '\xac'};

std::string with(std::string text, char delimiter) {
  for (char& c : text)
    if (c == ',') c = delimiter;
  return text;
}

Fields with(Fields fields, char delimiter) {
  for (std::string& f : fields) f = with(f, delimiter);
  return fields;
}

TEST(SplitCsvRow, FollowsTheQuotingRules) {
  const struct {
    std::string row;
    Fields fields;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"", {""}},
      {"a,", {"a", ""}},
      {",,", {"", "", ""}},
      {"\"a,b\",c", {"a,b", "c"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"two\nlines\",x", {"two\nlines", "x"}},
      {"\"\"", {""}},
      {"a\rb", {"a\rb"}},
      {",\"q\",", {"", "q", ""}},
  };
  for (char delimiter : kDelimiters) {
    Fields fields{"left over", "from", "before", "these", "rows"};
    for (const auto& c : cases) {
      const std::string row = with(c.row, delimiter);
      EXPECT_EQ(split_csv_row(row, fields, delimiter), "") << row;
      EXPECT_EQ(fields, with(c.fields, delimiter)) << row;
    }
  }
  // Blanks are data, unless a blank is the delimiter.
  Fields fields;
  EXPECT_EQ(split_csv_row(" a , b ", fields), "");
  EXPECT_EQ(fields, (Fields{" a ", " b "}));
  // Another delimiter makes a comma data like any other byte.
  EXPECT_EQ(split_csv_row("a,b;c", fields, ';'), "");
  EXPECT_EQ(fields, (Fields{"a,b", "c"}));
  EXPECT_EQ(split_csv_row("a,b\tc", fields, '\t'), "");
  EXPECT_EQ(fields, (Fields{"a,b", "c"}));
}

TEST(NextDelimiter, FindsTheFirstDelimiterAtAnyPosition) {
  // Delimiters before, at and after each eight-byte step, and none.
  for (char delimiter : kDelimiters) {
    for (std::size_t size = 0; size <= 20; ++size) {
      for (std::size_t at = 0; at <= size; ++at) {
        std::string text(size, 'x');
        if (at < size) text[at] = delimiter;
        if (at + 3 < size) text[at + 3] = delimiter;  // a later one does not count
        const char* end = text.data() + text.size();
        EXPECT_EQ(next_delimiter(text.data(), end, delimiter) - text.data(),
                  static_cast<std::ptrdiff_t>(at))
            << size << " " << at << " " << int{delimiter};
      }
    }
  }
  const std::string high = "\xac\xff\x2c\x80,";  // bytes near ',' (0x2c) and above 0x7f
  EXPECT_EQ(next_delimiter(high.data(), high.data() + high.size(), ',') - high.data(), 2);
  EXPECT_EQ(next_delimiter(high.data(), high.data() + high.size(), '\x80') - high.data(), 3);
}

TEST(CsvDelimiter, TakesOneByteThatLeavesRowsUnambiguous) {
  const struct {
    const char* name;
    bool taken;
    char delimiter;
  } cases[] = {
      {"tab", true, '\t'}, {";", true, ';'},  {",", true, ','},  {"|", true, '|'}, {" ", true, ' '},
      {"\t", true, '\t'},  {"\"", false, 0},  {"\r", false, 0},  {"\n", false, 0}, {"", false, 0},
      {";;", false, 0},    {"TAB", false, 0}, {"\\t", false, 0},
  };
  for (const auto& c : cases) {
    char delimiter = '?';
    EXPECT_EQ(csv_delimiter(c.name, delimiter), c.taken) << c.name;
    EXPECT_EQ(delimiter, c.taken ? c.delimiter : '?') << c.name;
  }
}

TEST(SplitCsvRow, NamesWhatIsMalformed) {
  const struct {
    const char* row;
    const char* problem;
  } cases[] = {
      {"a,b\"c", "field 2: a quote inside an unquoted field"},
      {"\"ab\"c,d", "field 1: text after a closing quote"},
      {"a,\"open", "field 2: a quoted field is not closed"},
  };
  Fields fields;
  for (const auto& c : cases) EXPECT_EQ(split_csv_row(c.row, fields), c.problem) << c.row;
}

TEST(AppendCsvField, QuotesOnlyWhatNeedsIt) {
  const struct {
    const char* field;
    const char* written;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
  };
  for (char delimiter : kDelimiters) {
    Fields fields;
    for (const auto& c : cases) {
      const std::string field = with(c.field, delimiter);
      std::string out;
      append_csv_field(out, field, delimiter);
      EXPECT_EQ(out, with(c.written, delimiter));
      // What is written reads back as the same field.
      EXPECT_EQ(split_csv_row(out, fields, delimiter), "");
      EXPECT_EQ(fields, Fields{field});
    }
  }
  // A comma is no reason for quotes when fields are separated by another byte.
  std::string out;
  append_csv_field(out, "a,b", '\t');
  EXPECT_EQ(out, "a,b");
}

}  // namespace
}  // namespace kvpay::cli
