/*
 * Looks at the raw arguments for a request for a generated document, and hands everything else
 * back as nullopt so that normal handling can go on. The order of the tests matters: the exact
 * bash request comes before the catch-all for --completion.
 */
#include "cli_docs/generated_docs.h"

#include <string_view>

#include "cli_docs/bash_completion.h"
#include "cli_docs/man_page.h"
#include "common/help_text.h"
#include "common/messages.h"
#include "kvpay/kvpay.h"
#include "output/output_sink.h"
#include "output/whole_output.h"

namespace kvpay::cli {

std::optional<int> generated_docs(const CLI::App& app, int argc, const char* const* argv) {
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (argc == 2 && first == "--man")
    return write_whole_output(
        "-", man_page(command_docs(app), std::string("kvpay ") + KVPAY_VERSION_STRING));
  if (argc == 3 && first == "--completion" && std::string_view(argv[2]) == "bash")
    return write_whole_output("-", bash_completion(command_docs(app)));
  // Reached by --completion alone, with another shell, or with extra arguments after bash.
  if (first == "--completion") {
    to_stderr(usage_message("", "--completion: the one shell is bash"));
    return 2;
  }
  return std::nullopt;
}

}  // namespace kvpay::cli
