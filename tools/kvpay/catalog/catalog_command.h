// kvpay columns and kvpay codes: the columns of the tool's rows and the
// return codes, as text or JSON, on standard output.
#pragma once

#include <string>

namespace kvpay::cli {

struct CatalogOptions {
  bool json = false;
};

// Exit status: 0, or 2 when the list cannot be written.
int columns_command(const CatalogOptions& options);
int codes_command(const CatalogOptions& options);

// What each command's --help shows after its options.
std::string columns_command_help();
std::string codes_command_help();

}  // namespace kvpay::cli
