// The documents built from the command definitions at build time: the man
// page (kvpay --man) and the bash completion (kvpay --completion bash).
// Neither option is listed in the help; CMake runs them to write the files
// it installs.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>

namespace kvpay::cli {

// When argv asks for one of the documents, writes it to standard output and
// returns the exit status; otherwise nothing.
std::optional<int> generated_docs(const CLI::App& app, int argc, const char* const* argv);

}  // namespace kvpay::cli
