// The manual page kvpay(1), in roff, from the command definitions.
#pragma once

#include <string>
#include <vector>

#include "cli_docs/command_docs.h"

namespace kvpay::cli {

// docs: command_docs(), the program first. version: shown in the page's
// footer line; the page carries no date, so that builds are reproducible.
std::string man_page(const std::vector<CommandDoc>& docs, const std::string& version);

}  // namespace kvpay::cli
