#include "command_line.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "common/code_pages.h"
#include "common/csv.h"
#include "common/messages.h"

namespace kvpay::cli {

CLI::Validator whole_number(std::uint64_t lo, std::uint64_t hi, const std::string& what,
                            const std::string& description) {
  return CLI::Validator(
      [lo, hi, what](std::string& text) -> std::string {
        std::uint64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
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
    if (word.size() > 1 && word[0] == '-') {
      const std::string name = word.substr(0, word.find('='));  // "--colums=id"
      options +=
          (options.empty() ? "" : "; ") + ("unknown option " + quoted(std::string_view(name)));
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
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    const std::string words = unexpected_arguments(command);
    return words.empty() ? message : words;
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) == nullptr) return message;
  // "--jobs: At Most 1 required but received 2", "--output: 1 required TEXT missing"
  const std::size_t colon = message.find(": ");
  if (colon == std::string::npos) return message;
  const std::string option = message.substr(0, colon);
  const std::string_view what = std::string_view(message).substr(colon + 2);
  constexpr std::string_view kAtMost = "At Most 1 required but received ";
  if (what.substr(0, kAtMost.size()) == kAtMost)
    return option + ": given " + std::string(what.substr(kAtMost.size())) + " times; give it once";
  if (what.find(" required ") != std::string_view::npos && what.size() >= 8 &&
      what.substr(what.size() - 8) == " missing")
    return option + ": needs a value";
  return message;
}

}  // namespace kvpay::cli
