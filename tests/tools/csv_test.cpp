// The CSV grammar: splitting rows into fields and quoting fields on output.
#include "csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvpay::cli {
namespace {

using Fields = std::vector<std::string>;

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
      {" a , b ", {" a ", " b "}},  // blanks are data
      {"a\rb", {"a\rb"}},
  };
  Fields fields{"left over", "from", "before", "these", "rows"};
  for (const auto& c : cases) {
    EXPECT_EQ(split_csv_row(c.row, fields), "") << c.row;
    EXPECT_EQ(fields, c.fields) << c.row;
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
      {"plain", "plain"},          {"", ""},
      {"a,b", "\"a,b\""},          {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""}, {"cr\r", "\"cr\r\""},
  };
  Fields fields;
  for (const auto& c : cases) {
    std::string out;
    append_csv_field(out, c.field);
    EXPECT_EQ(out, c.written);
    // What is written reads back as the same field.
    EXPECT_EQ(split_csv_row(out, fields), "");
    EXPECT_EQ(fields, Fields{c.field});
  }
}

}  // namespace
}  // namespace kvpay::cli
