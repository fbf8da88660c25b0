// The `diff` subcommand's options, their checks and help.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "compare/compare_cli.h"
#include "diff/diff_command.h"

namespace kvpay::cli {

// What diff's command line gives, kept where the parser writes it until
// run_diff() checks it.
struct DiffCommandLine {
  DiffOptions options;
  std::string old_format, new_format;
  PairingCommandLine pairing;
};

// Adds `diff` to app, its options written into line, which must outlive
// the parse.
CLI::App* add_diff_command(CLI::App& app, DiffCommandLine& line);

// Checks the values the parser cannot and sets the runs side by side;
// returns diff's exit status, or a usage error's after saying what is wrong.
int run_diff(DiffCommandLine& line);

}  // namespace kvpay::cli
