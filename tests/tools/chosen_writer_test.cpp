// The writer of chosen columns (price --columns, --keep, --delimiter): with
// the default choice it writes the bytes of the writers of every column,
// also for calls whose records hold what no routine writes (a return code
// outside the table, letters in a digit field, quotes and commas in a text
// field), and with a choice it writes each column as they do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/column_choice.h"
#include "common/layout_view.h"
#include "common/pricing.h"
#include "output/output.h"

namespace kvpay::cli {
namespace {

const kvpay_field& output_field(std::string_view column) {
  for (const kvpay_field* f : layout().outputs)
    if (f->column == column) return *f;
  throw std::runtime_error("no output column " + std::string(column));
}

void put(CallRecords& call, std::string_view column, std::string_view bytes) {
  const kvpay_field& f = column == "return_code" ? *layout().return_code : output_field(column);
  std::string padded(bytes);
  padded.resize(static_cast<std::size_t>(f.width), ' ');
  std::copy(padded.begin(), padded.end(), call.record(f.record_id) + f.offset);
}

// Calls as a writer may meet them: priced, rejected, and records that hold
// bytes no routine writes.
std::vector<CallRecords> calls() {
  ClaimRecords blank;
  std::vector<CallRecords> out;
  out.push_back(price_claim(blank));  // rejected by the edits
  CallRecords odd{};
  odd.result.fill(' ');
  odd.payment.fill(' ');
  put(odd, "return_code", "9X");
  put(odd, "total_payment", "00001A345");
  put(odd, "calc_version", "C,\"7");
  out.push_back(odd);
  CallRecords calculated = odd;
  put(calculated, "return_code", "00");
  put(calculated, "stay_payment", "000201736");
  put(calculated, "blend_indicator", "\n");
  out.push_back(calculated);
  CallRecords unknown = calculated;
  put(unknown, "return_code", "47");  // two digits outside the table
  out.push_back(unknown);
  return out;
}

// Every row of the calls, a row error, and a row without id, written by w.
std::string rows_of(const RowWriter& w) {
  std::string out;
  w.begin(out);
  const std::string id = "a,\"b\"\nc";
  for (const CallRecords& call : calls()) {
    OutputRow row;
    row.id = &id;
    row.call = &call;
    w.row(out, row);
    row.id = nullptr;
    w.row(out, row);
  }
  OutputRow error;
  error.id = &id;
  error.error = "age: '4x' is not a decimal number";
  w.row(out, error);
  return out;
}

TEST(ChosenWriter, TheDefaultChoiceWritesTheBytesOfTheWritersOfEveryColumn) {
  for (Format format : {Format::csv, Format::jsonl, Format::records}) {
    const std::string expected = rows_of(*make_writer(format));
    EXPECT_EQ(rows_of(*make_writer(format, RowChoice{})), expected) << static_cast<int>(format);
  }
}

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
