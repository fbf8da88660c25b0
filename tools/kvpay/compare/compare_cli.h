// The `compare` subcommand's options, their checks and help, and the
// options of a command that pairs rows, which `diff` takes alike.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "command_line.h"
#include "compare/compare_command.h"
#include "compare/paired_inputs.h"

namespace kvpay::cli {

// What the command line of a command that pairs rows gives besides what
// the parser writes into its PairedRunOptions, until apply_pairing() checks it.
struct PairingCommandLine {
  std::string key, fields, tolerance, delimiter;
  CLI::Option *key_opt = nullptr, *fields_opt = nullptr, *tolerance_opt = nullptr,
              *delimiter_opt = nullptr;
  CodingChoices coding;
};

// --show, --json, -o, -j, -q, --key, --fields, --tolerance, --delimiter,
// --framing, --encoding; rows names the rows --show shows, files the two
// inputs. options and line must outlive the parse.
void add_pairing_options(CLI::App& cmd, PairedRunOptions& options, PairingCommandLine& line,
                         const std::string& rows, const std::string& files);

// Reads what line holds into options; returns "" or what is wrong.
std::string apply_pairing(const PairingCommandLine& line, PairedRunOptions& options);

// What compare's command line gives, kept where the parser writes it until
// run_compare() checks it.
struct CompareCommandLine {
  CompareOptions options;
  std::string claims_format, other_format;
  PairingCommandLine pairing;
};

// Adds `compare` to app, its options written into line, which must outlive
// the parse.
CLI::App* add_compare_command(CLI::App& app, CompareCommandLine& line);

// Checks the values the parser cannot and compares; returns compare's exit
// status, or a usage error's after saying what is wrong.
int run_compare(CompareCommandLine& line);

}  // namespace kvpay::cli
