#include "explain/explain_command.h"

#include <unistd.h>

#include "common/help_text.h"
#include "common/messages.h"
#include "explain/explain_render.h"
#include "explain/explain_rows.h"
#include "explain/row_selection.h"
#include "input/input_open.h"
#include "output/output_sink.h"
#include "output/whole_output.h"
#include "pipeline/batch_pricer.h"

namespace kvpay::cli {
namespace {

constexpr std::string_view kHelpFooter =
    "\nExit status: 0 explained, 1 a row could not be read, 2 usage error,\n"
    "unreadable input or no such row.\n\n"
    "Example: kvpay explain --id outlier-3d examples/claims.csv\n"
    "Example: kvpay explain --row 5 --set day_count=12 examples/claims.csv\n"
    "Example: kvpay explain --id outlier-3d --sweep day_count=1..60 examples/claims.csv";

// Says what is wrong with the command line; returns the exit status.
int usage_error(const std::string& problem) {
  to_stderr(usage_message("explain", problem));
  return 2;
}

// With --sweep, what keeps it from pricing one claim: more than one row
// asked for, or its column also set; "" when nothing does.
std::string sweep_conflict(const ExplainOptions& options) {
  if (!options.sweep) return {};
  if (options.rows.size() + options.lines.size() + options.ids.size() > 1)
    return "--sweep prices one claim; ask for one row";
  for (const ClaimChange& c : options.changes)
    if (c.column == options.sweep->column)
      return "--sweep " + c.column + " and --set " + c.column + " do not go together";
  return {};
}

// The changes a row is read with: those of --set, and with --sweep its
// column at its first value, so that a row whose value of that column
// cannot be read is still swept.
std::vector<ClaimChange> reading_changes(const ExplainOptions& options) {
  std::vector<ClaimChange> changes = options.changes;
  if (options.sweep) changes.push_back({options.sweep->column, options.sweep->values.front()});
  return changes;
}

}  // namespace

std::string explain_help() { return command_help(kHelpFooter, false); }

int explain_command(const ExplainOptions& options) {
  if (const std::string problem = check_changes(options.changes); !problem.empty()) {
    return usage_error(problem);
  }
  if (const std::string problem = sweep_conflict(options); !problem.empty())
    return usage_error(problem);
  const bool chosen = !options.rows.empty() || !options.lines.empty() || !options.ids.empty();
  // Changes without FILE start from blanks when standard input has no claim
  // to give: it is a terminal (which would be read by hand), or, read, it is
  // empty.
  if (options.from_blanks && ::isatty(STDIN_FILENO)) {
    if (chosen)
      return usage_error(
          "--row, --line and --id choose a row of FILE; give FILE ('-' for standard input)");
    return write_whole_output(options.output, explain_blanks(options));
  }
  auto nothing_given = [&](const OpenInput& input) {
    return options.from_blanks && !chosen && input.framer && input.framer->error().empty() &&
           input.framer->bytes_read() == 0;
  };
  if (!options.input_format && options.input_coding.plain() && format_needs_option(options.file)) {
    return usage_error("cannot tell the format of '" + options.file + "' from its name (" +
                       std::string(kFormatExtensions) + "); use --input-format");
  }
  if (options.output != "-" && same_file(options.output, options.file)) {
    return usage_error("the output file '" + options.output + "' is also the input");
  }
  std::string error;
  OpenInput input;
  if (!open_input(options.file, options.input_format, input, error, claim_columns(),
                  csv_delimiter_for(options.file, options.delimiter), options.input_coding)) {
    if (nothing_given(input)) return write_whole_output(options.output, explain_blanks(options));
    to_stderr("kvpay: " + error + "\n");
    return 2;
  }
  const InputFile& file = *input.file;
  if (const std::string lacking = missing_columns_notice(file); !lacking.empty())
    to_stderr("kvpay: " + lacking + "\n");
  if (!options.ids.empty() && file.format == Format::records) {
    return usage_error("records carry no id; use --row or --line");
  }

  const RowRequest request{options.rows, options.lines, options.ids, reading_changes(options)};
  const Selection selection = select_rows(input, request);
  if (!input.framer->error().empty()) {
    to_stderr("kvpay: " + input.framer->error() + "\n");
    return 2;
  }
  if (nothing_given(input)) return write_whole_output(options.output, explain_blanks(options));
  int status = 0;
  const std::string text = explain_rows(options, selection, file.name, status);
  for (std::size_t i = 0; i < selection.rows.size(); ++i) {
    if (selection.rows[i].found) continue;
    to_stderr("kvpay explain: " + file.name + ": " + not_found(request, i) + " (" +
              std::to_string(selection.rows_read) +
              (selection.rows_read == 1 ? " row)\n" : " rows)\n"));
    status = 2;
  }
  if (text.empty()) return status;
  const int written = write_whole_output(options.output, text);
  return written != 0 ? written : status;
}

}  // namespace kvpay::cli
