// kvpay: prices files of claims with the KVPAY042 routine, explains single
// claims step by step, and compares its results with another
// implementation's.
#include <csignal>
#include <cstring>
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "compare/compare_command.h"
#include "explain/explain_command.h"
#include "common/help_text.h"
#include "common/messages.h"
#include "kvpay/kvpay.h"
#include "price/price_command.h"
#include "serve/serve_cli.h"
#include "serve/server.h"

namespace {

using kvpay::cli::Format;

constexpr int kUsageError = 2;

CLI::Option* add_format(CLI::App& app, const std::string& name, std::string& target,
                        const std::string& help) {
  return app.add_option(name, target, help)->check(CLI::IsMember({"csv", "jsonl", "records"}));
}

std::optional<Format> format_option(const std::string& value) {
  if (value.empty()) return std::nullopt;
  return kvpay::cli::format_from_name(value);
}

bool is_command(const std::string& word) {
  return word == "price" || word == "explain" || word == "compare" || word == "serve";
}

// The options kvpay takes before a command.
bool is_top_option(const std::string& word) {
  return word == "-h" || word == "--help" || word == "-V" || word == "--version";
}

int usage_error(const std::string& problem) {
  std::cerr << "kvpay: " << problem << "\nTry 'kvpay --help'.\n";
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away ends the output quietly instead of killing us.
  std::signal(SIGPIPE, SIG_IGN);
  // Output past a file size limit is a write error (EFBIG) that the run
  // reports and cleans up after, instead of a signal that kills it.
  std::signal(SIGXFSZ, SIG_IGN);
  if (std::strcmp(kvpay_version(), KVPAY_VERSION_STRING) != 0) {
    std::cerr << "kvpay: built for library " << KVPAY_VERSION_STRING << " but runs with "
              << kvpay_version() << "\n";
    return kUsageError;
  }

  CLI::App app{"kvpay: price claims with the KVPAY042 routine (calculation version " +
                   std::string(kvpay_calc_version()) +
                   "), explain how a claim was priced, and compare the results with another "
                   "implementation's.",
               "kvpay"};
  app.set_version_flag("-V,--version", kvpay::cli::version_text(), "Print the tool, library and calculation versions");
  app.require_subcommand(1);
  app.footer("\n" + std::string(kvpay::cli::formats_help()) + "\nRun 'kvpay SUBCOMMAND --help' for the options of each.");

  kvpay::cli::PriceOptions price;
  std::string price_in, price_out;
  CLI::App* price_cmd = app.add_subcommand("price", "Price every claim of the inputs, one output row per input row");
  price_cmd->add_option("FILE", price.files, "Inputs ('-' or none: standard input)");
  add_format(*price_cmd, "--input-format", price_in, "Input format: csv, jsonl or records");
  add_format(*price_cmd, "--output-format", price_out,
             "Output format: csv, jsonl or records (default: the input's)");
  price_cmd->add_option("-o,--output", price.output, "Write to FILE instead of standard output")
      ->option_text("FILE");
  price_cmd->add_option("-j,--jobs", price.jobs, "Worker threads (default: one per core)")
      ->check(CLI::Range(1, 1024))
      ->option_text("N");
  price_cmd->add_flag("-q,--quiet", price.quiet, "No summary and no progress line on stderr");
  price_cmd->footer(kvpay::cli::price_help());

  kvpay::cli::ExplainOptions explain;
  std::string explain_in;
  std::uint64_t row = 0;
  std::string id;
  CLI::App* explain_cmd =
      app.add_subcommand("explain", "Show how one claim is priced, step by step");
  explain_cmd->add_option("FILE", explain.file, "Input ('-' or none: standard input)");
  add_format(*explain_cmd, "--input-format", explain_in, "Input format: csv, jsonl or records");
  CLI::Option* row_opt = explain_cmd->add_option("--row", row, "Explain the N-th row (from 1; default 1)")
                             ->check(CLI::PositiveNumber)
                             ->option_text("N");
  CLI::Option* id_opt = explain_cmd->add_option("--id", id, "Explain the first row with this id")
                            ->option_text("ID");
  row_opt->excludes(id_opt);
  explain_cmd->add_flag("--json", explain.json, "The same explanation as JSON");
  explain_cmd->add_option("-o,--output", explain.output, "Write to FILE instead of standard output")
      ->option_text("FILE");
  explain_cmd->footer(kvpay::cli::explain_help());

  kvpay::cli::CompareOptions compare;
  std::string compare_in, compare_other;
  CLI::App* compare_cmd = app.add_subcommand(
      "compare", "Price the claims and compare every result with another implementation's");
  compare_cmd->add_option("CLAIMS", compare.claims, "Claims, in any input format ('-': standard input)")
      ->required();
  compare_cmd->add_option("OTHER", compare.other, "The other implementation's results for them")
      ->required();
  add_format(*compare_cmd, "--input-format", compare_in, "Format of CLAIMS: csv, jsonl or records");
  add_format(*compare_cmd, "--other-format", compare_other, "Format of OTHER: csv, jsonl or records");
  compare_cmd->add_option("--show", compare.show, "Show the first N differing rows (default 10)")
      ->check(CLI::Range(0, 1000000))
      ->option_text("N");
  compare_cmd->add_flag("--json", compare.json, "The report as JSON");
  compare_cmd->add_option("-o,--output", compare.output, "Write the report to FILE instead of standard output")
      ->option_text("FILE");
  compare_cmd->add_option("-j,--jobs", compare.jobs, "Worker threads (default: one per core)")
      ->check(CLI::Range(1, 1024))
      ->option_text("N");
  compare_cmd->add_flag("-q,--quiet", compare.quiet, "No progress line on stderr");
  compare_cmd->footer(kvpay::cli::compare_help());

  kvpay::serve::ServeOptions serve;
  CLI::App* serve_cmd = kvpay::serve::add_serve_command(app, serve);

  app.failure_message([&](const CLI::App*, const CLI::Error& e) {
    std::string where = "kvpay";
    if (price_cmd->parsed()) where += " price";
    if (explain_cmd->parsed()) where += " explain";
    if (compare_cmd->parsed()) where += " compare";
    if (serve_cmd->parsed()) where += " serve";
    return where + ": " + e.what() + "\nTry '" + where + " --help'.\n";
  });

  // The first argument names the command: "help [COMMAND]" asks for its
  // help; a word that names none is refused here, in words of our own.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "help") {
    args.erase(args.begin());
    if (args.size() > 1) return usage_error("help takes one command, not " + std::to_string(args.size()));
    args.push_back("--help");
  }
  if (!args.empty() && !args[0].empty() && args[0][0] != '-' && !is_command(args[0]))
    return usage_error("unknown command '" + args[0] + "'" +
                       kvpay::cli::did_you_mean(args[0], {"price", "explain", "compare", "serve", "help"}));
  if (!args.empty() && args[0].size() > 1 && args[0][0] == '-' && !is_top_option(args[0]))
    return usage_error("unknown option '" + args[0] + "'");

  try {
    std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last first
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e, std::cout, std::cerr);
    return status == 0 ? 0 : kUsageError;
  }

  if (price_cmd->parsed()) {
    price.input_format = format_option(price_in);
    price.output_format = format_option(price_out);
    return kvpay::cli::price_command(price);
  }
  if (serve_cmd->parsed()) return kvpay::serve::serve(serve);
  if (compare_cmd->parsed()) {
    compare.claims_format = format_option(compare_in);
    compare.other_format = format_option(compare_other);
    return kvpay::cli::compare_command(compare);
  }
  explain.input_format = format_option(explain_in);
  if (*row_opt) explain.row = row;
  if (*id_opt) explain.id = id;
  return kvpay::cli::explain_command(explain);
}
