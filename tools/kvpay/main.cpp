// kvpay: prices files of claims with the KVPAY042 routine, explains single
// claims step by step, and compares its results with another
// implementation's.
#include <csignal>
#include <cstring>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "compare_command.h"
#include "explain_command.h"
#include "layout_view.h"
#include "kvpay/kvpay.h"
#include "price_command.h"
#include "serve/serve_cli.h"
#include "serve/server.h"

namespace {

using kvpay::cli::Format;

constexpr int kUsageError = 2;

const char* const kFormatsHelp =
    "Formats (by --input-format, else by extension: .csv, .jsonl or .ndjson, .dat;\n"
    "standard input is JSON Lines when it starts with '{', else CSV):\n"
    "  csv      a header row naming the columns, then one claim per row (RFC 4180)\n"
    "  jsonl    one JSON object per line\n"
    "  records  per line the 161 bytes of ClaimRecord, the 142 of ProviderRecord\n"
    "           and the 21 of WageIndexRecord; as output, the 62 bytes of\n"
    "           ResultRecord and the 189 of PaymentRecord\n";

const char* const kPriceFooter =
    "\nExit status: 0 every row priced (a rejected claim is priced), 1 some rows\n"
    "could not be read (each has an error in the output and a message on stderr),\n"
    "2 usage error, unreadable input or unwritable output.\n\n"
    "Example: kvpay price examples/claims.csv -o priced.csv";

const char* const kCompareFooter =
    "\nOTHER holds the other implementation's results for the claims of CLAIMS, in\n"
    "the same order: records (per line the 62 bytes of ResultRecord and the 189\n"
    "of PaymentRecord) or CSV / JSON Lines with the output columns of 'price'.\n"
    "Compared are the fields the routine writes: return_code and calc_version,\n"
    "and every other output field when both sides calculated the claim; the id\n"
    "too when both rows have one. A claim this routine rejects with \"59\" or\n"
    "\"61\" that the other priced (\"00\", \"02\") is a known difference, counted\n"
    "apart.\n\n"
    "Exit status: 0 nothing differs but known differences, 1 a field differs, a\n"
    "row could not be read or the row counts differ, 2 usage error, unreadable\n"
    "input or unwritable output.\n\n"
    "Example: kvpay compare examples/claims.csv examples/claims.other.csv";

const char* const kExplainFooter =
    "\nExit status: 0 explained, 1 the row could not be read, 2 usage error,\n"
    "unreadable input or no such row.\n\n"
    "Example: kvpay explain --id 7 examples/claims.csv";

// Breaks a list after commas so that lines stay under 80 columns.
std::string wrap(const std::string& text) {
  std::string out;
  std::size_t column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    column = text[i] == '\n' ? 0 : column + 1;
    if (text[i] == ',' && column > 64) {
      out += "\n ";
      column = 1;
      if (i + 1 < text.size() && text[i + 1] == ' ') ++i, out += ' ', ++column;
    }
  }
  return out;
}

// The columns, as the layout description names them.
std::string columns_help() {
  const kvpay::cli::LayoutView& view = kvpay::cli::layout();
  std::string in = std::string("\nClaim columns (CSV header names, JSON keys; any order, any may be missing):\n  ") +
                   std::string(kvpay::cli::kIdColumn);
  for (const kvpay_field* f : view.inputs) in += std::string(", ") + f->column;
  std::string out = "\nOutput columns (csv, jsonl):\n  id, return_code, outcome, error";
  for (const kvpay_field* f : view.outputs) out += std::string(", ") + f->column;
  return wrap(in) + wrap(out) + "\n";
}

std::string version_text() {
  return std::string("kvpay ") + KVPAY_VERSION_STRING + "\nlibrary " + kvpay_version() +
         ", calculation version " + kvpay_calc_version();
}

CLI::Option* add_format(CLI::App& app, const std::string& name, std::string& target,
                        const std::string& help) {
  return app.add_option(name, target, help)->check(CLI::IsMember({"csv", "jsonl", "records"}));
}

std::optional<Format> format_option(const std::string& value) {
  if (value.empty()) return std::nullopt;
  return kvpay::cli::format_from_name(value);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away ends the output quietly instead of killing us.
  std::signal(SIGPIPE, SIG_IGN);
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
  app.set_version_flag("--version", version_text(), "Print the tool, library and calculation versions");
  app.require_subcommand(1);
  app.footer(std::string("\n") + kFormatsHelp + "\nRun 'kvpay SUBCOMMAND --help' for the options of each.");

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
  price_cmd->footer(std::string("\n") + kFormatsHelp + columns_help() + kPriceFooter);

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
  explain_cmd->footer(std::string("\n") + kFormatsHelp + kExplainFooter);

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
  compare_cmd->footer(std::string("\n") + kFormatsHelp + kCompareFooter);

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

  try {
    app.parse(argc, argv);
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
