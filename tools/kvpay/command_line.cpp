/*
 * Option values are handled in two stages. While CLI11 parses, validators look at the text and
 * return either an empty string to accept it or the message to show; the values themselves stay
 * strings. Afterwards the conversion functions turn those strings into formats, framings,
 * encodings and delimiters, with an empty string or an unset option meaning that nothing was
 * chosen. Conversion relies on the check having run first, since it reports no errors of its own.
 * Parser errors are reworded from CLI11's message text.
 */
#include "command_line.h"

#include <charconv>
#include <iostream>
#include <string_view>
#include <vector>

#include "common/code_pages.h"
#include "common/csv.h"
#include "common/messages.h"

namespace kvpay::cli {

// Only prints and returns the status; the caller has to return it in turn to end the command.
int usage_error(std::string_view command, const std::string& problem) {
  std::cerr << usage_message(command, problem);
  return kUsageError;
}

CLI::Validator whole_number(std::uint64_t lo, std::uint64_t hi, const std::string& what,
                            const std::string& description) {
  // The lambda holds copies of the bounds and the wording because the validator is used after this
  // call has returned.
  return CLI::Validator(
      [lo, hi, what](std::string& text) -> std::string {
        std::uint64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        // from_chars takes no sign or leading space for an unsigned type and reports overflow as
        // an error. Comparing stop with end refuses trailing text: "12x" parses as 12 but stops at
        // the x.
        if (text.empty() || error != std::errc() || stop != end || value < lo || value > hi)
          return quoted(std::string_view(text)) + " is not " + what;
        return {};
      },
      description);
}

CLI::Validator format_name() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (text == "csv" || text == "jsonl" || text == "records") return {};
        return quoted(std::string_view(text)) + " is not a format (csv, jsonl or records)";
      },
      "{csv,jsonl,records}");
}

CLI::Validator framing_name() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (text == "lines" || text == "fixed") return {};
        return quoted(std::string_view(text)) + " is not a framing (lines or fixed)";
      },
      "{lines,fixed}");
}

CLI::Validator encoding_name() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // The lookup alone decides what is accepted; the list in braces below is just what the
        // help shows, so a new encoding has to be added there too.
        if (encoding_from_name(text)) return {};
        return quoted(std::string_view(text)) + " is not an encoding (" +
               std::string(kEncodingNames) + ")";
      },
      "{ascii,cp037,cp1047,cp500}");
}

CLI::Validator delimiter_name() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        char delimiter = ',';
        if (csv_delimiter(text, delimiter)) return {};
        return quoted(std::string_view(text)) +
               " is not a delimiter (one byte other than a quote, CR or LF, or tab)";
      },
      "CHAR");
}

namespace {

// The long options of command, as written: "--columns", "--help".
std::vector<std::string> long_options(const CLI::App& command) {
  // CLI11 keeps long names without their dashes; they are put back so that the names compare with
  // the word as typed.
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options())
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  return names;
}

// "unknown option '--colums' (did you mean '--columns'?)" for each option
// command does not know, joined by "; "; when there is none, "unexpected
// argument 'b.csv'" for each argument too many ("" when the parser kept
// none). An argument after an unknown option may be its value, so the
// options are named alone.
std::string unexpected_arguments(const CLI::App& command) {
  std::string options, arguments;
  for (const std::string& word : command.remaining(false)) {
    // A lone "-" has size 1 and so counts as an argument, not as an option.
    if (word.size() > 1 && word[0] == '-') {
      const std::string name = word.substr(0, word.find('='));  // "--colums=id"
      options +=
          (options.empty() ? "" : "; ") + ("unknown option " + quoted(std::string_view(name)));
      // Suggestions are drawn from long names, so a short option such as "-x" gets none.
      if (name.rfind("--", 0) == 0) options += did_you_mean(name, long_options(command));
    } else {
      arguments += (arguments.empty() ? "" : "; ") +
                   ("unexpected argument " + quoted(std::string_view(word)));
    }
  }
  return options.empty() ? arguments : options;
}

}  // namespace

std::string in_own_words(const CLI::Error& e, const CLI::App& command) {
  const std::string message = e.what();
  // Extras are tested first because their wording comes from the words left over in command, not
  // from the message.
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    const std::string words = unexpected_arguments(command);
    return words.empty() ? message : words;
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) == nullptr) return message;
  // "--jobs: At Most 1 required but received 2", "--output: 1 required TEXT missing"
  const std::size_t colon = message.find(": ");
  // Wherever the message lacks the expected shape, it is returned as it is, so a change in CLI11's
  // wording costs the friendlier text but not the error.
  if (colon == std::string::npos) return message;
  const std::string option = message.substr(0, colon);
  const std::string_view what = std::string_view(message).substr(colon + 2);
  constexpr std::string_view kAtMost = "At Most 1 required but received ";
  if (what.substr(0, kAtMost.size()) == kAtMost)
    return option + ": given " + std::string(what.substr(kAtMost.size())) + " times; give it once";
  // The size is tested before the subtraction, which would wrap around for a text shorter than the
  // 8 characters of " missing" and make substr throw.
  if (what.find(" required ") != std::string_view::npos && what.size() >= 8 &&
      what.substr(what.size() - 8) == " missing")
    return option + ": needs a value";
  return message;
}

CLI::Validator jobs_check() {
  return whole_number(1, 1024, "a number of threads from 1 to 1024", "INT in [1 - 1024]");
}

// CLI11 writes into target during parsing, so target must outlive the parse; the same holds for
// the other add_ functions here.
CLI::Option* add_format(CLI::App& cmd, const std::string& name, std::string& target,
                        const std::string& help) {
  return cmd.add_option(name, target, help)->check(format_name());
}

std::optional<Format> format_option(const std::string& value) {
  if (value.empty()) return std::nullopt;
  return format_from_name(value);
}

CLI::Option* add_delimiter(CLI::App& cmd, std::string& target, const std::string& help) {
  return cmd.add_option("--delimiter", target, help)->check(delimiter_name())->option_text("CHAR");
}

// The option itself is asked whether it was given, so the name is read only when the user passed
// one.
std::optional<char> delimiter_of(const CLI::Option& option, const std::string& name) {
  char delimiter = ',';
  if (!option || !csv_delimiter(name, delimiter)) return std::nullopt;
  return delimiter;
}

// The prefix carries its own trailing dash: "output-" gives --output-framing, and "" gives
// --framing.
void add_coding(CLI::App& cmd, CodingChoices& c, const std::string& prefix,
                const std::string& which) {
  cmd.add_option("--" + prefix + "framing", c.framing,
                 "Records " + which +
                     " on lines (lines), or fixed-length records one after another with no "
                     "line ends, any byte allowed (fixed)")
      ->check(framing_name());
  cmd.add_option("--" + prefix + "encoding", c.encoding,
                 "Records " + which + " in ASCII (ascii) or in an EBCDIC code page (cp037, " +
                     "cp1047, cp500)")
      ->check(encoding_name());
}

std::optional<RecordFraming> framing_option(const std::string& value) {
  if (value.empty()) return std::nullopt;
  // Any text other than "fixed" becomes lines, which is right only because framing_name() has
  // already refused other words.
  return value == "fixed" ? RecordFraming::fixed : RecordFraming::lines;
}

// Starts from the defaults of RecordsCoding and replaces each part on its own, so giving just the
// encoding leaves the framing at its default.
RecordsCoding coding_option(const CodingChoices& c) {
  RecordsCoding coding;
  coding.framing = framing_option(c.framing).value_or(coding.framing);
  coding.encoding = encoding_from_name(c.encoding).value_or(coding.encoding);
  return coding;
}

// Changes are appended in the order given. On a problem the ones read before it stay in the
// vector, so a caller should not use changes unless the result is empty.
std::string parse_changes(const std::vector<std::string>& sets, std::vector<ClaimChange>& changes) {
  for (const std::string& text : sets) {
    ClaimChange change;
    if (std::string problem = parse_change(text, change); !problem.empty()) return problem;
    changes.push_back(std::move(change));
  }
  return {};
}

}  // namespace kvpay::cli
