#include "price/price_plan.h"

#include <algorithm>

#include "common/messages.h"
#include "input/input_open.h"
#include "price/written_files.h"

namespace kvpay::cli {
namespace {

// A choice of columns or of the delimiter goes to the writer of chosen
// columns (the scenario's name its first kept column); a run without one
// is written as it always was (with the scenario's column after id).
std::optional<RowChoice> row_choice(const PriceOptions& options, const PricePlan& plan) {
  // A .tsv output file, or first input when the output takes its format,
  // means tab.
  const bool named_output = options.output != "-" && format_from_path(options.output);
  const char delimiter = csv_delimiter_for(named_output            ? options.output
                                           : options.output_format ? ""
                                                                   : plan.inputs.front(),
                                           options.delimiter);
  if (options.kept.empty() && !options.columns && !options.delimiter && delimiter == ',')
    return std::nullopt;
  RowChoice choice;
  if (options.columns) choice.columns = *options.columns;
  // The scenario's name comes first among the kept columns, after id.
  choice.columns = with_kept(std::move(choice.columns), options.kept.size() + (plan.named ? 1 : 0));
  if (plan.named) choice.kept_names.emplace_back("scenario");
  for (std::size_t input : options.kept) choice.kept_names.push_back(kept_column_name(input));
  choice.delimiter = delimiter;
  return choice;
}

}  // namespace

std::string plan_price_run(const PriceOptions& options, PricePlan& plan) {
  plan.inputs = options.files;
  if (plan.inputs.empty()) plan.inputs.push_back("-");
  const std::vector<std::string>& inputs = plan.inputs;

  // Standard input can be read only once: a second '-' would read as empty.
  if (std::count(inputs.begin(), inputs.end(), "-") > 1)
    return usage_message("price", "standard input ('-') is given more than once");

  std::vector<std::string> read_files = inputs;
  if (!options.scenarios.empty()) read_files.push_back(options.scenarios);
  if (std::string problem = written_files_problem(options, read_files); !problem.empty())
    return problem;
  plan.named = !options.scenarios.empty();
  if (std::string problem = run_scenarios(options.changes, options.scenarios, plan.scenarios);
      !problem.empty())
    return problem;

  for (const std::string& path : inputs) {
    if (!options.input_format && options.input_coding.plain() && format_needs_option(path))
      return usage_message("price", "cannot tell the format of '" + path + "' from its name (" +
                                        std::string(kFormatExtensions) + "); use --input-format");
    // The size of a regular file, also one redirected to standard input.
    std::string ignored;
    if (auto source = InputSource::open(path, ignored)) plan.total_bytes += source->size();
  }
  plan.choice = row_choice(options, plan);

  // The output format is known before any input is read unless it is that
  // of standard input.
  std::optional<Format> known_format = options.output_format;
  if (!known_format && options.output != "-") known_format = format_from_path(options.output);
  if (!known_format) known_format = options.input_format;
  if (!known_format && inputs.front() != "-") known_format = format_from_path(inputs.front());
  return output_format_problem(options, plan.named, known_format);
}

std::string output_format_problem(const PriceOptions& options, bool named,
                                  std::optional<Format> format) {
  // Records, whose layout is fixed, take no choice of columns.
  if (format == Format::records && named)
    return usage_message("price",
                         "--scenarios writes the scenario of each row in a column of its own; "
                         "records output has a fixed layout (use csv or jsonl)");
  if (format == Format::records && (!options.kept.empty() || options.columns))
    return usage_message("price",
                         "--keep and --columns choose the columns of CSV and JSON Lines "
                         "output; records output has a fixed layout");
  // How records output is kept says nothing to another format.
  if (format && format != Format::records && (options.output_framing || options.output_encoding))
    return usage_message("price", "--output-framing and --output-encoding are for records output");
  return {};
}

}  // namespace kvpay::cli
