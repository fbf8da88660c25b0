// The help that `kvpay price --help` shows after the options.
#include "price/price_command.h"

#include "common/help_text.h"

namespace kvpay::cli {
namespace {

constexpr const char* kFooter =
    "\nExit status: 0 every row priced (a rejected claim is priced), 1 some rows\n"
    "could not be read (each has an error in the output and a message on stderr),\n"
    "2 usage error, unreadable input or unwritable output.\n\n"
    "Example: kvpay price examples/claims.csv -o priced.csv";

}  // namespace

std::string price_help() {
  std::string text = "\n";
  text += formats_help();
  text += columns_help();
  text += kFooter;
  return text;
}

}  // namespace kvpay::cli
