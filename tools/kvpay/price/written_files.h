// The files a price run writes (-o, --errors, --stats-json): each is a file
// of its own, and none is one of the inputs, so that no run reads what it
// writes or writes one file twice.
#pragma once

#include <string>
#include <vector>

#include "price/price_command.h"

namespace kvpay::cli {

// "" when they are, else the whole message for stderr.
std::string written_files_problem(const PriceOptions& options,
                                  const std::vector<std::string>& inputs);

}  // namespace kvpay::cli
