#include "command_line.h"

#include <charconv>
#include <regex>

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

std::string in_own_words(const CLI::Error& e) {
  const std::string message = e.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) == nullptr) return message;
  static const std::regex kTimes(R"(^(\S+): At Most 1 required but received (\d+)$)");
  static const std::regex kMissing(R"(^(\S+): \d+ required \S+ missing$)");
  std::smatch m;
  if (std::regex_match(message, m, kTimes)) return m.str(1) + ": given " + m.str(2) + " times; give it once";
  if (std::regex_match(message, m, kMissing)) return m.str(1) + ": needs a value";
  return message;
}

}  // namespace kvpay::cli
