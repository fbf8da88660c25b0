/*
 * Declares the options of `compare` and turns what the parser stored into the settings of a run.
 * add_compare_command binds each option to a member of the CompareCommandLine. After the parse,
 * run_compare converts the format texts, lets apply_pairing check the values shared with other
 * pairing commands, and calls compare_command only if no problem came back.
 */
#include "compare/compare_cli.h"

#include "compare/compare_settings.h"

namespace kvpay::cli {

void add_pairing_options(CLI::App& cmd, PairedRunOptions& o, PairingCommandLine& c,
                         const std::string& rows, const std::string& files) {
  cmd.add_option("--show", o.show, "Show the first N " + rows + " rows (default 10)")
      ->check(
          whole_number(0, 1000000, "a number of rows from 0 to 1000000", "INT in [0 - 1000000]"))
      ->option_text("N");
  cmd.add_flag("--json", o.json, "The report as JSON");
  cmd.add_option("-o,--output", o.output, "Write the report to FILE instead of standard output")
      ->option_text("FILE");
  cmd.add_option("-j,--jobs", o.jobs, "Worker threads (default: one per core)")
      ->check(jobs_check())
      ->option_text("N");
  cmd.add_flag("-q,--quiet", o.quiet, "No progress line on stderr");
  // The option pointers are kept because apply_pairing asks them whether the option was given,
  // which the text alone cannot tell: an empty value and an absent option both leave an empty
  // string.
  c.key_opt =
      cmd.add_option("--key", c.key,
                     "Pair rows by this column (id) instead of by position; rows missing on "
                     "either side are reported by it")
          ->option_text("COLUMN");
  c.fields_opt =
      cmd.add_option("--fields", c.fields, "Compare only these output fields (F1,F2,...)")
          ->option_text("FIELDS");
  c.tolerance_opt =
      cmd.add_option("--tolerance", c.tolerance,
                     "Count numbers that differ by at most AMOUNT (in the field's units) apart")
          ->option_text("AMOUNT");
  c.delimiter_opt = add_delimiter(cmd, c.delimiter,
                                  "Separate CSV fields by CHAR (one byte, or tab) instead of "
                                  "commas (tabs in .tsv files), in both files");
  add_coding(cmd, c.coding, "", files);
}

std::string apply_pairing(const PairingCommandLine& c, PairedRunOptions& options) {
  options.delimiter = delimiter_of(*c.delimiter_opt, c.delimiter);
  options.coding = coding_option(c.coding);
  // Without --key this stays unset, and compare_command then pairs the rows by position.
  if (*c.key_opt) options.key = c.key;
  std::string problem;
  if (*c.fields_opt) problem = choose_fields(c.fields, options.settings);
  // The first problem wins: after a bad --fields the tolerance is not parsed, so one message is
  // reported at a time.
  if (problem.empty() && *c.tolerance_opt) {
    Tolerance tolerance;
    problem = parse_tolerance(c.tolerance, tolerance);
    // Stored even when parse_tolerance found a problem, so a caller may use options only if the
    // returned text is empty.
    options.settings.tolerance = tolerance;
  }
  return problem;
}

CLI::App* add_compare_command(CLI::App& app, CompareCommandLine& line) {
  CompareOptions& compare = line.options;
  CLI::App* cmd = app.add_subcommand(
      "compare", "Price the claims and compare every result with another implementation's");
  // Positional arguments are filled in the order they are added, so CLAIMS has to come before
  // OTHER.
  cmd->add_option("CLAIMS", compare.claims, "Claims, in any input format ('-': standard input)")
      ->required();
  cmd->add_option("OTHER", compare.other, "The other implementation's results for them")
      ->required();
  add_format(*cmd, "--input-format", line.claims_format, "Format of CLAIMS: csv, jsonl or records");
  add_format(*cmd, "--other-format", line.other_format, "Format of OTHER: csv, jsonl or records");
  add_pairing_options(*cmd, compare, line.pairing, "differing", "files (CLAIMS and OTHER)");
  cmd->footer(compare_help());
  return cmd;
}

int run_compare(CompareCommandLine& line) {
  CompareOptions& compare = line.options;
  compare.claims_format = format_option(line.claims_format);
  compare.other_format = format_option(line.other_format);
  // Returns before compare_command, so a usage error is reported with neither input opened and no
  // output created.
  if (const std::string problem = apply_pairing(line.pairing, compare); !problem.empty())
    return usage_error("compare", problem);
  return compare_command(compare);
}

}  // namespace kvpay::cli
