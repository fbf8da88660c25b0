// The help that `kvpay explain --help` shows after the options.
#include "explain/explain_command.h"

#include "common/help_text.h"

namespace kvpay::cli {
namespace {

constexpr const char* kFooter =
    "\nExit status: 0 explained, 1 the row could not be read, 2 usage error,\n"
    "unreadable input or no such row.\n\n"
    "Example: kvpay explain --id 7 examples/claims.csv";

}  // namespace

std::string explain_help() {
  std::string text = "\n";
  text += formats_help();
  text += kFooter;
  return text;
}

}  // namespace kvpay::cli
