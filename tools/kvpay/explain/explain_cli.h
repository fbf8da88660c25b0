// The `explain` subcommand's options, their checks and help.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "command_line.h"
#include "explain/explain_command.h"

namespace kvpay::cli {

// What explain's command line gives, kept where the parser writes it until
// run_explain() checks it.
struct ExplainCommandLine {
  ExplainOptions options;
  std::string input_format, delimiter, sweep;
  std::vector<std::string> sets;  // --set, as given
  CLI::Option *file_opt = nullptr, *sweep_opt = nullptr, *delimiter_opt = nullptr;
  CodingChoices coding;
};

// Adds `explain` to app, its options written into line, which must outlive
// the parse.
CLI::App* add_explain_command(CLI::App& app, ExplainCommandLine& line);

// Checks the values the parser cannot and explains; returns explain's exit
// status, or a usage error's after saying what is wrong.
int run_explain(ExplainCommandLine& line);

}  // namespace kvpay::cli
