/*
 * Declares explain's options and turns what was parsed into ExplainOptions. CLI11 writes into an
 * ExplainCommandLine, which also keeps pointers to the options whose mere presence matters later.
 * run_explain() asks these pointers what was given and converts the raw strings, so it must follow
 * the parse, while both app and line are still alive.
 */
#include "explain/explain_cli.h"

#include <cstdint>

#include "explain/sweep_values.h"

namespace kvpay::cli {
namespace {

// --row, --line, --id, --set and --sweep: the claims explained.
void add_explain_choices(CLI::App& cmd, ExplainCommandLine& c) {
  ExplainOptions& o = c.options;
  // Several rows go in one argument, split at commas. Without allow_extra_args(false) a list
  // option would also take the arguments after it, and in "--row 3,7 claims.csv" the file name
  // would be read as a row instead of FILE.
  CLI::Option* row_opt =
      cmd.add_option("--row", o.rows, "Explain the N-th row (from 1; default 1); several: 3,7")
          ->check(whole_number(1, UINT64_MAX, "a row number (rows count from 1)", "POSITIVE"))
          ->delimiter(',')
          ->allow_extra_args(false)
          ->option_text("N[,N...]");
  CLI::Option* line_opt =
      cmd.add_option("--line", o.lines,
                     "Explain the row that starts on line L of the input (from 1); several: 4,8")
          ->check(whole_number(1, UINT64_MAX, "a line number (lines count from 1)", "POSITIVE"))
          ->delimiter(',')
          ->allow_extra_args(false)
          ->option_text("L[,L...]");
  CLI::Option* id_opt =
      cmd.add_option("--id", o.ids, "Explain the first row with this id; several: a,b")
          ->delimiter(',')
          ->allow_extra_args(false)
          ->option_text("ID[,ID...]");
  // An exclusion works in both directions in CLI11, so these three calls cover the three pairs of
  // --row, --line and --id.
  row_opt->excludes(line_opt)->excludes(id_opt);
  line_opt->excludes(id_opt);
  // Has no delimiter, unlike the options above: a comma belongs to the value, and more changes
  // need another --set.
  cmd.add_option("--set", c.sets,
                 "Change the claim before its values are checked and it is priced "
                 "(repeatable); without FILE, and standard input a terminal or empty, start "
                 "from blanks")
      ->allow_extra_args(false)
      ->option_text("COLUMN=VALUE");
  // Taken as one string, commas included, and left for parse_sweep() after the parse; the pointer
  // records whether the option was given.
  c.sweep_opt = cmd.add_option("--sweep", c.sweep,
                               "Price the one claim at each value of a numeric column, from FROM "
                               "to TO in steps of STEP (default 1) or at the values listed (at "
                               "most 10000), and write CSV (or --json) instead of explaining")
                    ->option_text("COLUMN=FROM..TO[:STEP]|COLUMN=V1,V2,...");
}

}  // namespace

CLI::App* add_explain_command(CLI::App& app, ExplainCommandLine& line) {
  ExplainOptions& explain = line.options;
  CLI::App* cmd = app.add_subcommand("explain", "Show how claims are priced, step by step");
  line.file_opt = cmd->add_option("FILE", explain.file, "Input ('-' or none: standard input)");
  add_format(*cmd, "--input-format", line.input_format, "Input format: csv, jsonl or records");
  add_explain_choices(*cmd, line);
  add_coding(*cmd, line.coding, "", "input");
  cmd->add_flag("--json", explain.json, "The same explanation as JSON");
  cmd->add_option("-o,--output", explain.output, "Write to FILE instead of standard output")
      ->option_text("FILE");
  line.delimiter_opt = add_delimiter(
      *cmd, line.delimiter,
      "Separate CSV fields by CHAR (one byte, or tab) instead of commas (tabs in .tsv files)");
  cmd->footer(explain_help());
  return cmd;
}

int run_explain(ExplainCommandLine& line) {
  ExplainOptions& explain = line.options;
  explain.input_format = format_option(line.input_format);
  explain.input_coding = coding_option(line.coding);
  explain.delimiter = delimiter_of(*line.delimiter_opt, line.delimiter);
  std::string problem = parse_changes(line.sets, explain.changes);
  // An option pointer converts to true when the option was given. The sweep is created even if its
  // text turns out wrong, but the usage error below returns before it is used.
  if (problem.empty() && *line.sweep_opt) {
    problem = parse_sweep(line.sweep, explain.sweep.emplace());
    if (!problem.empty()) problem = "--sweep " + problem;
  }
  // True for "--set age=70" alone, false for "--set age=70 -", where FILE is named. It only
  // permits blanks: explain_command() still looks whether standard input is a terminal or empty.
  explain.from_blanks = (!line.sets.empty() || *line.sweep_opt) && !*line.file_opt;
  if (!problem.empty()) return usage_error("explain", problem);
  return explain_command(explain);
}

}  // namespace kvpay::cli
