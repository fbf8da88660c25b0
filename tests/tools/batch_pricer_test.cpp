// A batch of records lines priced by BatchPricer, whose records rows are
// priced straight into the output and whose claims are read where they lie
// in the line: the same output, messages and tally as each row read into
// ClaimRecords, priced by price_claim and written by the writer's row(),
// for the example claims, lines of other lengths and a row too long to
// hold, in each output format.
#include "pipeline/batch_pricer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/layout_view.h"
#include "input/records_input.h"
#include "output/output.h"
#include "output/output_fields.h"

namespace kvpay::cli::test {
namespace {

std::vector<std::string> example_lines() {
  std::ifstream in(KVPAY_EXAMPLES_DIR "/claims.dat", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each example line; the first few with each byte in turn made another
// digit, so that every byte of the records counts; the lines cut short,
// made longer, and blank.
PriceJob records_job(const std::vector<std::string>& examples) {
  std::vector<std::string> lines = examples;
  for (std::size_t k = 0; k < 4 && k < examples.size(); ++k)
    for (std::size_t i = 0; i < examples[k].size(); ++i) {
      std::string changed = examples[k];
      const char digit = static_cast<char>('1' + (i + k) % 9);
      changed[i] = changed[i] == digit ? '0' : digit;
      lines.push_back(changed);
    }
  for (const std::string& line : examples) {
    lines.push_back(line.substr(0, line.size() - 1));
    lines.push_back(line + " ");
  }
  lines.push_back(std::string(kClaimLineSize, ' '));
  lines.push_back(std::string(kClaimLineSize - 1, '9'));

  PriceJob job;
  auto file = std::make_shared<InputFile>();
  file->name = "claims.dat";
  file->format = Format::records;
  job.file = file;
  std::string text;
  std::vector<RawRow> rows;
  for (const std::string& line : lines) {
    RawRow row;
    row.offset = text.size();
    row.length = line.size();
    row.line = rows.size() + 1;
    rows.push_back(row);
    text += line;
    text += '\n';
  }
  RawRow too_long;  // its bytes were dropped
  too_long.offset = text.size();
  too_long.line = rows.size() + 1;
  too_long.problem = RawRow::Problem::too_long;
  rows.push_back(too_long);
  job.batch.assign_text(text);
  job.batch.rows = rows;
  return job;
}

// Each row read into ClaimRecords, priced by price_claim and written by row().
PriceResult one_by_one(const PriceJob& job, const RowWriter& writer) {
  static const kvpay_field* const total_payment = kvpay_field_find("payment", "total_payment");
  PriceResult result;
  ClaimReader reader;
  ClaimRow row;
  for (const RawRow& raw : job.batch.rows) {
    OutputRow out;
    if (reader.read(*job.file, job.batch.row_text(raw), raw, row)) {
      const CallRecords call = price_claim(row.records);
      result.tally.add_priced(call.return_code(), {field_bytes(call, *total_payment),
                                                   static_cast<std::size_t>(total_payment->width)});
      out.call = &call;
      writer.row(result.output, out);
    } else {
      result.tally.count_error();
      result.messages += row_message(job.file->name, row.line, row.error);
      out.error = row.error;
      writer.row(result.output, out);
    }
  }
  return result;
}

TEST(BatchPricer, RecordsLinesGiveWhatEachRowPricedByItselfGives) {
  const std::vector<std::string> examples = example_lines();
  ASSERT_GT(examples.size(), 10u);
  const PriceJob job = records_job(examples);
  for (const Format format : {Format::records, Format::csv, Format::jsonl}) {
    const std::unique_ptr<RowWriter> writer = make_writer(format);
    const PriceResult expected = one_by_one(job, *writer);
    PriceResult got;
    BatchPricer pricer(*writer);
    pricer.run(job, got);
    pricer.run(job, got);  // a second batch into the same result's storage
    EXPECT_EQ(got.output, expected.output + expected.output) << static_cast<int>(format);
    EXPECT_EQ(got.messages, expected.messages) << static_cast<int>(format);
    Tally twice = expected.tally;
    twice.add(expected.tally);
    EXPECT_EQ(got.tally.rows, twice.rows);
    EXPECT_EQ(got.tally.errors, twice.errors);
    EXPECT_EQ(got.tally.by_code, twice.by_code);
    EXPECT_EQ(got.tally.other_codes, twice.other_codes);
    EXPECT_TRUE(got.tally.paid_by_code == twice.paid_by_code);
    EXPECT_TRUE(got.tally.paid_other_codes == twice.paid_other_codes);
  }
}

}  // namespace
}  // namespace kvpay::cli::test
