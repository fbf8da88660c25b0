// The CSV grammar: splitting rows into fields and quoting fields on output.
#include "common/csv.h"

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

TEST(NextComma, FindsTheFirstCommaAtAnyPosition) {
  // Commas before, at and after each eight-byte step, and none.
  for (std::size_t size = 0; size <= 20; ++size) {
    for (std::size_t at = 0; at <= size; ++at) {
      std::string text(size, 'x');
      if (at < size) text[at] = ',';
      if (at + 3 < size) text[at + 3] = ',';  // a later comma does not count
      const char* end = text.data() + text.size();
      EXPECT_EQ(next_comma(text.data(), end) - text.data(), static_cast<std::ptrdiff_t>(at))
          << size << " " << at;
    }
  }
  const std::string high = "\xac\xff\x2c\x80,";  // bytes near ',' (0x2c) and above 0x7f
  EXPECT_EQ(next_comma(high.data(), high.data() + high.size()) - high.data(), 2);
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
