// The commands and options of the command line as the CLI11 definitions
// give them, walked once, so that the help, the man page and the shell
// completion are all built from the one definition of each flag.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace kvpay::cli {

struct OptionDoc {
  std::vector<std::string> names;    // "-o", "--output"
  std::string value;                 // "FILE", "csv|jsonl|records"; empty for a flag
  std::vector<std::string> choices;  // the values it accepts, when they are a fixed set
  std::string description;
  bool takes_file() const { return value == "FILE"; }
};

struct PositionalDoc {
  std::string name;  // "FILE"
  bool required = false;
  bool many = false;  // takes any number
  std::string description;
};

struct CommandDoc {
  std::string name;  // "kvpay" for the program itself
  std::string description;
  std::string footer;
  std::vector<OptionDoc> options;  // --help first, as the help shows it
  std::vector<PositionalDoc> positionals;
};

// The program (first) and each of its commands, in the order defined.
// Options in the group "" (hidden) are left out.
std::vector<CommandDoc> command_docs(const CLI::App& app);

}  // namespace kvpay::cli
