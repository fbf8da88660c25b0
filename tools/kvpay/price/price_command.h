// kvpay price: every claim of the inputs priced, one output row per row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/column_choice.h"
#include "common/compression.h"
#include "common/formats.h"
#include "common/host_records.h"
#include "input/claim_changes.h"

namespace kvpay::cli {

struct PriceOptions {
  std::vector<std::string> files;  // empty: standard input
  std::optional<Format> input_format;
  std::optional<Format>
      output_format;  // default: by the output's extension, else the first input's
  std::string output = "-";
  std::size_t jobs = 0;  // 0: one per core
  bool quiet = false;
  bool stats = false;                // the summary also when stderr is not a terminal
  std::string stats_json;            // file for the summary as JSON; "" for none
  std::uint64_t max_messages = 100;  // row messages shown; the rest are counted
  std::string errors;                // file for the rows that could not be read; "" for none
  // --keep: the input columns copied into each output row after id, as
  // indexes into layout().inputs.
  std::vector<std::size_t> kept;
  std::optional<std::vector<OutputColumn>> columns;  // --columns: the output columns, in order
  std::optional<char> delimiter;                     // --delimiter: between CSV fields, in and out
  RecordsCoding input_coding;  // --framing, --encoding: how records inputs are kept
  // --output-framing, --output-encoding: how records output is kept;
  // default: as the records inputs are.
  std::optional<RecordFraming> output_framing;
  std::optional<Encoding> output_encoding;
  // --compress: the output's compression; without it, by -o's name.
  std::optional<CompressionChoice> compress;
  std::vector<ClaimChange> changes;  // --set: made to every row before it is priced
  // --scenarios: the file of scenarios each row is priced in; "" for none.
  std::string scenarios;
};

// Exit status: 0 every row priced (a rejected claim is priced), 1 some rows
// could not be read, 2 an input could not be read or the output written.
int price_command(const PriceOptions& options);

// The text `kvpay price --help` shows after its options: the formats, then
// what the exit status says and an example.
std::string price_help();

}  // namespace kvpay::cli
