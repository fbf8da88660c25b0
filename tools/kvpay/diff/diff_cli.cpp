/*
 * Registers the diff subcommand and runs it in two stages. Parsing fills the strings and options
 * of a DiffCommandLine; run_diff then turns the strings into typed options and passes these to
 * diff_command, whose result becomes the exit status.
 */
#include "diff/diff_cli.h"

namespace kvpay::cli {

CLI::App* add_diff_command(CLI::App& app, DiffCommandLine& line) {
  DiffOptions& diff = line.options;
  CLI::App* cmd = app.add_subcommand(
      "diff", "Set two runs of priced rows side by side: rows added, removed and changed");
  cmd->add_option("OLD", diff.old_path, "The earlier run's priced rows ('-': standard input)")
      ->required();
  cmd->add_option("NEW", diff.new_path, "The later run's priced rows")->required();
  add_format(*cmd, "--old-format", line.old_format, "Format of OLD: csv, jsonl or records");
  add_format(*cmd, "--new-format", line.new_format, "Format of NEW: csv, jsonl or records");
  add_pairing_options(*cmd, diff, line.pairing, "changed", "files (OLD and NEW)");
  cmd->footer(diff_help());
  return cmd;
}

int run_diff(DiffCommandLine& line) {
  DiffOptions& diff = line.options;
  diff.old_format = format_option(line.old_format);
  diff.new_format = format_option(line.new_format);
  // The pairing options are checked together here, after the parse, so a bad combination ends as a
  // usage error before diff_command opens a file.
  if (const std::string problem = apply_pairing(line.pairing, diff); !problem.empty())
    return usage_error("diff", problem);
  return diff_command(diff);
}

}  // namespace kvpay::cli
