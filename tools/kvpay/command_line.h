// The pieces of the command line that the commands share: checks of option
// values that say what is wrong in the tool's own words, and the tool's
// wording of the argument parser's errors.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

namespace kvpay::cli {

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

}  // namespace kvpay::cli
