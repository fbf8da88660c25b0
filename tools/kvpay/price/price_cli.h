// The `price` subcommand's options, their checks and help.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "command_line.h"
#include "price/price_command.h"

namespace kvpay::cli {

// What price's command line gives, kept where the parser writes it until
// run_price() checks it.
struct PriceCommandLine {
  PriceOptions options;
  std::string input_format, output_format;
  std::vector<std::string> sets;  // --set, as given
  std::string keep, columns, delimiter, compress;
  CLI::Option *keep_opt = nullptr, *columns_opt = nullptr, *delimiter_opt = nullptr,
              *compress_opt = nullptr;
  CodingChoices coding, output_coding;
};

// Adds `price` to app, its options written into line, which must outlive
// the parse.
CLI::App* add_price_command(CLI::App& app, PriceCommandLine& line);

// Checks the values the parser cannot and prices; returns price's exit
// status, or a usage error's after saying what is wrong.
int run_price(PriceCommandLine& line);

}  // namespace kvpay::cli
