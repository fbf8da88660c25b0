/*
 * Declares the `price` subcommand on a CLI11 app, then turns the parsed text into the PriceOptions
 * that price_command runs on. The work has two phases that share one PriceCommandLine:
 * add_price_command binds the options to its fields before the parse, and run_price converts what
 * the parser left there afterwards. The order matters, because the second phase dereferences
 * option pointers that the first one stores.
 */
#include "price/price_cli.h"

#include <cstdint>
#include <utility>

#include "common/column_choice.h"
#include "common/compression.h"

namespace kvpay::cli {
namespace {

// --keep, --columns, --delimiter, --compress: the columns and the output's
// compression.
void add_price_choices(CLI::App& cmd, PriceCommandLine& c) {
  c.keep_opt = cmd.add_option("--keep", c.keep,
                              "Copy these input columns (C1,C2,... or all) into each output "
                              "row, after id, as the input wrote them")
                   ->option_text("COLUMNS");
  c.columns_opt = cmd.add_option("--columns", c.columns,
                                 "Write only these output columns (C1,C2,...), in this order; "
                                 "kvpay columns lists them")
                      ->option_text("COLUMNS");
  c.delimiter_opt = add_delimiter(cmd, c.delimiter,
                                  "Separate CSV fields by CHAR (one byte, or tab) instead of "
                                  "commas (tabs in .tsv files), in the inputs and the output");
  c.compress_opt = cmd.add_option("--compress", c.compress,
                                  "Compress the output: gzip or zstd, with :LEVEL if wanted "
                                  "(gzip 1-9, zstd 1-19; default: by -o's .gz or .zst)")
                       ->option_text("KIND[:LEVEL]");
}

// Returns "" or what is wrong with --keep, --columns or --compress.
std::string apply_price_choices(const PriceCommandLine& c, PriceOptions& options) {
  // The first problem wins: later checks run only while this is empty, so a bad --keep hides a bad
  // --columns and the message names a single option.
  std::string problem;
  // An option converts to true when it occurred on the command line, which the bound string alone
  // cannot tell.
  if (*c.keep_opt) {
    problem = choose_kept(c.keep, options.kept);
    if (!problem.empty()) problem = "--keep: " + problem;
  }
  if (problem.empty() && *c.columns_opt) {
    // Parsed into a local so that options.columns is set only by a valid list; left unset, it
    // means no choice of columns was made.
    std::vector<OutputColumn> columns;
    problem = choose_columns(c.columns, columns);
    if (problem.empty())
      options.columns = std::move(columns);
    else
      problem = "--columns: " + problem;
  }
  options.delimiter = delimiter_of(*c.delimiter_opt, c.delimiter);
  if (problem.empty() && *c.compress_opt) {
    options.compress = compression_from_text(c.compress, problem);
    if (!problem.empty()) problem = "--compress: " + problem;
  }
  return problem;
}

}  // namespace

CLI::App* add_price_command(CLI::App& app, PriceCommandLine& line) {
  // Values that need no conversion are bound straight to the options; the others stay as text in
  // line until run_price.
  PriceOptions& price = line.options;
  CLI::App* cmd =
      app.add_subcommand("price", "Price every claim of the inputs, one output row per input row");
  cmd->add_option("FILE", price.files, "Inputs ('-' or none: standard input)");
  add_format(*cmd, "--input-format", line.input_format, "Input format: csv, jsonl or records");
  add_format(*cmd, "--output-format", line.output_format,
             "Output format: csv, jsonl or records (default: by -o's extension, else the input's)");
  cmd->add_option("-o,--output", price.output, "Write to FILE instead of standard output")
      ->option_text("FILE");
  cmd->add_option("-j,--jobs", price.jobs, "Worker threads (default: one per core)")
      ->check(jobs_check())
      ->option_text("N");
  cmd->add_option("--errors", price.errors,
                  "Write each row that could not be read to FILE, as written (under its "
                  "CSV header), to be mended and priced again")
      ->option_text("FILE");
  cmd->add_flag("-q,--quiet", price.quiet, "No summary and no progress line on stderr");
  cmd->add_flag("--stats", price.stats, "The summary on stderr also when it is not a terminal");
  cmd->add_option("--stats-json", price.stats_json,
                  "Write the summary to FILE as JSON, with the sum of total_payment per "
                  "return code")
      ->option_text("FILE");
  // 0 is accepted and shows no row messages, only their count at the end. With 2, a result holding
  // five row messages and nothing else has two shown and three counted.
  cmd->add_option("--max-messages", price.max_messages,
                  "Show the first N row messages (default 100), then how many more there were")
      ->check(whole_number(0, UINT64_MAX, "a number of messages", "UINT"))
      ->option_text("N");
  // Without allow_extra_args(false) an option bound to a vector would also take the arguments
  // after its value, so `--set COLUMN=VALUE claims.csv` would lose its input file.
  cmd->add_option("--set", line.sets,
                  "Give every row this value of COLUMN before it is priced (repeatable), as "
                  "explain --set does for one claim")
      ->allow_extra_args(false)
      ->option_text("COLUMN=VALUE");
  cmd->add_option("--scenarios", price.scenarios,
                  "Price every row once per scenario of FILE (CSV: scenario, then the claim "
                  "columns each changes; blank: as it is), with a scenario column after id")
      ->option_text("FILE");
  add_price_choices(*cmd, line);
  // The prefix keeps the two sets of coding options apart, as in --framing and --output-framing.
  add_coding(*cmd, line.coding, "", "inputs");
  add_coding(*cmd, line.output_coding, "output-", "output (default: as the records inputs are),");
  cmd->footer(price_help());
  return cmd;
}

int run_price(PriceCommandLine& line) {
  PriceOptions& price = line.options;
  price.input_format = format_option(line.input_format);
  price.output_format = format_option(line.output_format);
  price.input_coding = coding_option(line.coding);
  // When output framing or encoding is left unset, price_command falls back to the coding of the
  // first readable input if that is records, else to the default coding.
  price.output_framing = framing_option(line.output_coding.framing);
  price.output_encoding = encoding_from_name(line.output_coding.encoding);
  // Everything is checked before price_command is called, so a usage error returns with no input
  // opened and no output file touched.
  std::string problem = apply_price_choices(line, price);
  if (problem.empty()) problem = parse_changes(line.sets, price.changes);
  if (!problem.empty()) return usage_error("price", problem);
  return price_command(price);
}

}  // namespace kvpay::cli
