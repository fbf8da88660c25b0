#include "explain/explain_command.h"

#include "common/help_text.h"
#include "pipeline/batch_pricer.h"
#include "explain/explain_render.h"
#include "input/input_open.h"
#include "output/output_sink.h"

namespace kvpay::cli {
namespace {

constexpr std::string_view kHelpFooter =
    "\nExit status: 0 explained, 1 the row could not be read, 2 usage error,\n"
    "unreadable input or no such row.\n\n"
    "Example: kvpay explain --id 7 examples/claims.csv";

}  // namespace

std::string explain_help() { return command_help(kHelpFooter, false); }

int explain_command(const ExplainOptions& options) {
  if (!options.input_format && options.file != "-" && !format_from_path(options.file)) {
    to_stderr("kvpay explain: cannot tell the format of '" + options.file +
              "' from its name (.csv, .jsonl, .ndjson, .dat); use --input-format\n"
              "Try 'kvpay explain --help'.\n");
    return 2;
  }
  if (options.output != "-" && same_file(options.output, options.file)) {
    to_stderr("kvpay explain: the output file '" + options.output + "' is also the input\n");
    return 2;
  }
  std::string error;
  OpenInput input;
  if (!open_input(options.file, options.input_format, input, error)) {
    to_stderr("kvpay: " + error + "\n");
    return 2;
  }
  const InputFile& file = *input.file;
  if (options.id && file.format == Format::records) {
    to_stderr("kvpay explain: records carry no id; use --row\n");
    return 2;
  }

  // Find the row: the first, the N-th, or the first with the id.
  ClaimReader reader;
  ClaimRow row;
  RowBatch batch;
  std::uint64_t number = 0;
  bool found = false, readable = false;
  while (!found && input.framer->next_row(batch)) {
    ++number;
    if (options.row && number != *options.row) continue;
    const RawRow& raw = batch.rows.front();
    readable = reader.read(file, batch.row_text(raw), raw, row);
    found = !options.id || (row.has_id && row.id == *options.id);
  }
  if (!input.framer->error().empty()) {
    to_stderr("kvpay: " + input.framer->error() + "\n");
    return 2;
  }
  if (!found) {
    std::string what = options.id    ? "no row with id '" + *options.id + "'"
                       : options.row ? "no row " + std::to_string(*options.row)
                                     : std::string("no rows");
    to_stderr("kvpay explain: " + file.name + ": " + what + " (" + std::to_string(number) +
              (number == 1 ? " row)\n" : " rows)\n"));
    return 2;
  }
  if (!readable) {
    to_stderr(row_message(file.name, row.line, row.error));
    return 1;
  }

  TraceCollector trace;
  const CallRecords call = price_claim(row.records, &trace);
  Explained e;
  e.input = file.name;
  e.line = row.line;
  e.row = number;
  e.id = row.has_id ? &row.id : nullptr;
  e.steps = &trace.steps();
  e.call = &call;
  const std::string text = options.json ? explain_json(e) : explain_text(e);

  std::unique_ptr<OutputSink> sink = OutputSink::open(options.output, error);
  if (!sink) {
    to_stderr("kvpay: " + error + "\n");
    return 2;
  }
  if (!sink->write(text) && !sink->closed_by_reader()) {
    to_stderr("kvpay: " + sink->error() + "\n");
    return 2;
  }
  if (!sink->close()) {
    to_stderr("kvpay: " + sink->error() + "\n");
    return 2;
  }
  return 0;
}

}  // namespace kvpay::cli
