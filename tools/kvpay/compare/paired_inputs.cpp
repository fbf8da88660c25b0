/*
 * Vets a pair of inputs in two stages. What the options and paths can settle is refused before any
 * input is opened: the key column, standard input named twice, a format that cannot be told, an
 * output that is also an input. Then both are opened into the caller's objects, and a key is
 * checked again against the formats found. The first refusal ends the call with its message on
 * stderr and status 2.
 */
#include "compare/paired_inputs.h"

#include "common/messages.h"
#include "output/output_sink.h"

namespace kvpay::cli {
namespace {

constexpr int kFailed = 2;

int usage_error(std::string_view command, const std::string& text) {
  to_stderr(usage_message(command, text));
  return kFailed;
}

// The coding of an input: the one given for the records files among them,
// none for a CSV or JSON Lines file.
RecordsCoding coding_of(const PairChoice& c, const InputChoice& in) {
  // An input whose format neither the option nor the path settles gets the coding too, not just
  // one known to be records.
  const std::optional<Format> known = in.format ? in.format : format_from_path(in.path);
  return !known || known == Format::records ? c.coding : RecordsCoding{};
}

}  // namespace

int open_pair(const PairChoice& c, OpenInput& first, OpenInput& second) {
  if (c.key && *c.key != kIdColumn)
    return usage_error(c.command, "--key: rows can be paired by " + std::string(kIdColumn) + ", " +
                                      std::string(c.key_reason) + ", not by " +
                                      quoted(std::string_view(*c.key)));
  if (c.first.path == "-" && c.second.path == "-")
    return usage_error(c.command, std::string(c.first.name) + " and " + c.second.name +
                                      " cannot both be standard input");
  for (const InputChoice* in : {&c.first, &c.second}) {
    // A coding other than plain waives this check, and coding_of then passes that coding on to
    // open_input.
    if (!in->format && c.coding.plain() && format_needs_option(in->path))
      return usage_error(c.command, "cannot tell the format of '" + in->path + "' from its name (" +
                                        std::string(kFormatExtensions) + "); use " +
                                        in->format_flag);
    if (c.output != "-" && same_file(c.output, in->path))
      return usage_error(c.command, "the output file '" + c.output + "' is also an input");
  }
  std::string error;
  // The second input is not tried once the first fails, so error describes the one that failed.
  if (!open_input(c.first.path, c.first.format, first, error, *c.first.columns,
                  csv_delimiter_for(c.first.path, c.delimiter), coding_of(c, c.first)) ||
      !open_input(c.second.path, c.second.format, second, error, *c.second.columns,
                  csv_delimiter_for(c.second.path, c.delimiter), coding_of(c, c.second))) {
    to_stderr("kvpay: " + error + "\n");
    return kFailed;
  }
  // Only a notice, and only for the first input: the return value stays 0.
  if (const std::string lacking = missing_columns_notice(*first.file); !lacking.empty())
    to_stderr("kvpay: " + lacking + "\n");
  // This has to follow the opening, since it reads the format held by each opened file rather than
  // the one asked for.
  if (c.key) {
    for (const OpenInput* in : {&first, &second})
      if (in->file->format == Format::records)
        return usage_error(c.command, in->file->name + ": records carry no " + *c.key +
                                          " to pair by; --key needs CSV or JSON Lines");
  }
  return 0;
}

}  // namespace kvpay::cli
