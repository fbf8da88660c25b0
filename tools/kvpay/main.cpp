// kvpay: prices files of claims with the KVPAY042 routine, explains single
// claims step by step, and compares its results with another
// implementation's.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "catalog/catalog_command.h"
#include "cli_docs/generated_docs.h"
#include "command_line.h"
#include "common/help_text.h"
#include "common/messages.h"
#include "compare/compare_cli.h"
#include "diff/diff_cli.h"
#include "explain/explain_cli.h"
#include "kvpay/kvpay.h"
#include "price/price_cli.h"
#include "serve/serve_cli.h"
#include "serve/server.h"

namespace {

using kvpay::cli::kUsageError;
using kvpay::cli::usage_error;

// kvpay columns and kvpay codes, each with --json.
struct CatalogCommands {
  // One set of options per command, since each has a --json flag of its own.
  kvpay::cli::CatalogOptions columns, codes;
  // Set by add_catalog_commands, which must therefore run before run_catalog_command. The app owns
  // what they point to.
  CLI::App *columns_cmd = nullptr, *codes_cmd = nullptr;
};

void add_catalog_commands(CLI::App& app, CatalogCommands& c) {
  c.columns_cmd =
      app.add_subcommand("columns", "List every column of a claim row and of a priced row");
  c.columns_cmd->add_flag("--json", c.columns.json, "The list as JSON");
  c.columns_cmd->footer(kvpay::cli::columns_command_help());
  c.codes_cmd = app.add_subcommand("codes", "List every return code and its text");
  c.codes_cmd->add_flag("--json", c.codes.json, "The list as JSON");
  c.codes_cmd->footer(kvpay::cli::codes_command_help());
}

// The status of the catalog command that was given, if one was.
std::optional<int> run_catalog_command(const CatalogCommands& c) {
  // parsed() is true only for a command that the command line named, so this has meaning after
  // app.parse.
  if (c.columns_cmd->parsed()) return kvpay::cli::columns_command(c.columns);
  if (c.codes_cmd->parsed()) return kvpay::cli::codes_command(c.codes);
  // Not a status: 0 would mean that a catalog command ran and succeeded, whereas nullopt lets main
  // go on to the other commands.
  return std::nullopt;
}

// Whether word names one of the app's commands.
bool is_command(const CLI::App& app, const std::string& word) {
  // With a filter, get_subcommands searches all the declared commands; without one it gives those
  // already parsed, which would be none here, as main asks before the parse.
  return !app.get_subcommands([&](const CLI::App* sub) { return sub->get_name() == word; }).empty();
}

// The options kvpay takes before a command.
bool is_top_option(const std::string& word) {
  // Compared whole, so main refuses any other word of two or more characters that starts with a
  // dash when it stands before the command.
  return word == "-h" || word == "--help" || word == "-V" || word == "--version";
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
  app.set_version_flag("-V,--version", kvpay::cli::version_text(),
                       "Print the tool, library and calculation versions");
  app.require_subcommand(1);
  app.footer("\n" + std::string(kvpay::cli::formats_help()) +
             "\nRun 'kvpay SUBCOMMAND --help' for the options of each.");

  kvpay::cli::PriceCommandLine price;
  CLI::App* price_cmd = kvpay::cli::add_price_command(app, price);

  kvpay::cli::ExplainCommandLine explain;
  kvpay::cli::add_explain_command(app, explain);

  kvpay::cli::CompareCommandLine compare;
  CLI::App* compare_cmd = kvpay::cli::add_compare_command(app, compare);

  kvpay::cli::DiffCommandLine diff;
  CLI::App* diff_cmd = kvpay::cli::add_diff_command(app, diff);

  kvpay::serve::ServeOptions serve;
  CLI::App* serve_cmd = kvpay::serve::add_serve_command(app, serve);

  CatalogCommands catalog;
  add_catalog_commands(app, catalog);

  app.failure_message([&](const CLI::App*, const CLI::Error& e) {
    std::string where;
    const CLI::App* command = &app;
    for (const CLI::App* sub : app.get_subcommands()) {
      where += (where.empty() ? "" : " ") + sub->get_name();
      command = sub;
    }
    return kvpay::cli::usage_message(where, kvpay::cli::in_own_words(e, *command));
  });

  if (const std::optional<int> status = kvpay::cli::generated_docs(app, argc, argv)) return *status;
  // The first argument names the command: "help [COMMAND]" asks for its
  // help; a word that names none is refused here, in words of our own.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "help") {
    args.erase(args.begin());
    if (args.size() > 1)
      return usage_error("", "help takes one command, not " + std::to_string(args.size()));
    args.push_back("--help");
  }
  if (!args.empty() && !args[0].empty() && args[0][0] != '-' && !is_command(app, args[0]))
    return usage_error(
        "", "unknown command " + kvpay::cli::quoted(std::string_view(args[0])) +
                kvpay::cli::did_you_mean(args[0], {"price", "explain", "compare", "diff", "serve",
                                                   "columns", "codes", "help"}));
  if (!args.empty() && args[0].size() > 1 && args[0][0] == '-' && !is_top_option(args[0]))
    return usage_error("", "unknown option " + kvpay::cli::quoted(std::string_view(args[0])) +
                               kvpay::cli::did_you_mean(args[0], {"--help", "--version"}));

  try {
    std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last first
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    errno = 0;
    const int status = app.exit(e, std::cout, std::cerr);
    if (status != 0) return kUsageError;
    // Help or version text lost (a full disk, a closed pipe) is a failure.
    if (!std::cout.flush()) {
      const int error = errno != 0 ? errno : EIO;
      std::cerr << "kvpay: <stdout>: " << std::strerror(error) << "\n";
      return kUsageError;
    }
    return 0;
  }

  if (const std::optional<int> status = run_catalog_command(catalog)) return *status;
  if (price_cmd->parsed()) return kvpay::cli::run_price(price);
  if (serve_cmd->parsed()) return kvpay::serve::serve(serve);
  if (compare_cmd->parsed()) return kvpay::cli::run_compare(compare);
  if (diff_cmd->parsed()) return kvpay::cli::run_diff(diff);
  return kvpay::cli::run_explain(explain);
}
