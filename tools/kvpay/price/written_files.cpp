/*
 * Checks that the paths a run writes are distinct and that none is an input, returning the first
 * clash as a usage error. Each given path is compared with those listed before it, then with the
 * inputs.
 */
#include "price/written_files.h"

#include "common/messages.h"
#include "output/output_sink.h"

namespace kvpay::cli {
namespace {

struct Written {
  const char* flag;
  const char* what;  // for the message about an input
  const std::string& path;
};

std::string usage_error(const std::string& text) { return usage_message("price", text); }

}  // namespace

std::string written_files_problem(const PriceOptions& options,
                                  const std::vector<std::string>& inputs) {
  if (options.errors == "-")
    return usage_error("--errors needs a file of its own, not standard output");
  const Written written[] = {{"-o", "output file", options.output},
                             {"--errors", "--errors file", options.errors},
                             {"--stats-json", "--stats-json file", options.stats_json}};
  // Standard output ("-") is one of them only once.
  for (std::size_t i = 1; i < std::size(written); ++i) {
    const Written& later = written[i];
    // Empty means the file was not asked for; two such paths would otherwise compare as equal.
    if (later.path.empty()) continue;
    for (std::size_t j = 0; j < i; ++j) {
      const Written& earlier = written[j];
      if (earlier.path.empty()) continue;
      // Equal text is enough for a clash, which also catches - given twice; same_written_file is
      // asked only about paths that differ in text.
      if (later.path == earlier.path || same_written_file(later.path, earlier.path))
        return usage_error(
            std::string(later.flag) + " needs a file of its own, not " +
            (j == 0 ? std::string("the output") : "the " + std::string(earlier.what)));
    }
  }
  for (const std::string& input : inputs) {
    for (const Written& w : written) {
      // As a written path, - is standard output, so an input of the same name is no clash.
      if (w.path.empty() || w.path == "-" || !same_file(w.path, input)) continue;
      return usage_error("the " + std::string(w.what) + " '" + w.path + "' is also an input");
    }
  }
  return {};
}

}  // namespace kvpay::cli
