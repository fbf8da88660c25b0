// Rows of chosen columns (price --columns, --keep, --delimiter): kept values
// in their place, each as its kind and the delimiter have it written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/column_choice.h"
#include "common/layout_view.h"
#include "common/pricing.h"
#include "output/output.h"

namespace kvpay::cli {
namespace {

TEST(ChosenWriter, KeptValuesFollowIdAndKeepTheirKind) {
  RowChoice choice;
  choice.columns = with_kept({{OutputColumn::Kind::return_code}, {OutputColumn::Kind::id}}, 3);
  choice.kept_names = {"age", "codes", "charges"};
  const std::vector<KeptValue> kept{
      {KeptValue::Kind::number, "40"}, {KeptValue::Kind::text, "A;B"}, {}};
  const std::string id = "x";
  const CallRecords call = price_claim(ClaimRecords{});
  OutputRow row;
  row.id = &id;
  row.call = &call;
  row.kept = &kept;
  const struct {
    Format format;
    char delimiter;
    std::string written;
  } cases[] = {
      {Format::csv, ',',
       "return_code,id,age,codes,charges\n" + std::string(call.return_code()) + ",x,40,A;B,\n"},
      {Format::csv, ';',
       "return_code;id;age;codes;charges\n" + std::string(call.return_code()) + ";x;40;\"A;B\";\n"},
      {Format::jsonl, ',',
       "{\"return_code\":\"" + std::string(call.return_code()) +
           "\",\"id\":\"x\",\"age\":40,\"codes\":\"A;B\",\"charges\":null}\n"},
  };
  for (const auto& c : cases) {
    choice.delimiter = c.delimiter;
    const std::unique_ptr<RowWriter> w = make_writer(c.format, choice);
    std::string out;
    w->begin(out);
    w->row(out, row);
    EXPECT_EQ(out, c.written);
  }
}

}  // namespace
}  // namespace kvpay::cli
