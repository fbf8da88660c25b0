// The bash completion of kvpay, from the command definitions: the commands,
// each command's options, the values of options that take one of a fixed
// set, and file names where a file is expected.
#pragma once

#include <string>
#include <vector>

#include "cli_docs/command_docs.h"

namespace kvpay::cli {

// docs: command_docs(), the program first.
std::string bash_completion(const std::vector<CommandDoc>& docs);

}  // namespace kvpay::cli
