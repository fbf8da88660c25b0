// The pieces of the command line that the commands share: checks of option
// values that say what is wrong in the tool's own words, the options several
// commands take alike, and the tool's wording of the argument parser's errors.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/formats.h"
#include "common/host_records.h"
#include "input/claim_changes.h"

namespace kvpay::cli {

// The exit status of a usage error.
constexpr int kUsageError = 2;

// Says what is wrong with the command line of command ("" before a command
// is known) and returns the exit status of a usage error.
int usage_error(std::string_view command, const std::string& problem);

// Accepts a whole number from lo to hi, written in decimal digits;
// anything else is refused as "'TEXT' is not WHAT". description is what the
// help shows for the check.
CLI::Validator whole_number(std::uint64_t lo, std::uint64_t hi, const std::string& what,
                            const std::string& description);

// Accepts csv, jsonl or records.
CLI::Validator format_name();

// Accepts lines or fixed (the framing of records).
CLI::Validator framing_name();

// Accepts ascii, cp037, cp1047 or cp500 (the encoding of records).
CLI::Validator encoding_name();

// Accepts what csv_delimiter() takes: "tab", or one byte other than a
// quote, CR and LF.
CLI::Validator delimiter_name();

// The message of a parse error of command as the tool says it: "--jobs:
// given 2 times; give it once" for the parser's "At Most 1 required but
// received 2", "--output: needs a value" for "1 required TEXT missing",
// and "unknown option '--colums' (did you mean '--columns'?)" or
// "unexpected argument 'b.csv'" for arguments that are not expected; every
// other message as the parser has it.
std::string in_own_words(const CLI::Error& e, const CLI::App& command);

// --jobs: a number of worker threads.
CLI::Validator jobs_check();

// An option naming a format (name: "--input-format"), checked by format_name().
CLI::Option* add_format(CLI::App& cmd, const std::string& name, std::string& target,
                        const std::string& help);

// The format an option named; nothing when it was not given.
std::optional<Format> format_option(const std::string& value);

// --delimiter, for the commands that read (and write) CSV.
CLI::Option* add_delimiter(CLI::App& cmd, std::string& target, const std::string& help);

// The byte --delimiter names, which its check has accepted; nothing without it.
std::optional<char> delimiter_of(const CLI::Option& option, const std::string& name);

// How records are kept: --framing and --encoding, or for price's output
// --output-framing and --output-encoding.
struct CodingChoices {
  std::string framing, encoding;
};

// Adds --PREFIXframing and --PREFIXencoding; which says what they describe.
void add_coding(CLI::App& cmd, CodingChoices& c, const std::string& prefix,
                const std::string& which);

// The framing an option named; nothing when it was not given.
std::optional<RecordFraming> framing_option(const std::string& value);

// The coding the options chose, the default where one was not given.
RecordsCoding coding_option(const CodingChoices& c);

// Reads each --set COLUMN=VALUE into changes; returns "" or the first problem.
std::string parse_changes(const std::vector<std::string>& sets, std::vector<ClaimChange>& changes);

}  // namespace kvpay::cli
