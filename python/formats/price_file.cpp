// kvpay_formats_price_file: the tool's own pricing of a file, and the
// library's version.
#include "formats/abi_support.h"
#include "formats/kvpay_formats.h"
#include "kvpay/kvpay.h"
#include "output/stop_signals.h"
#include "price/price_command.h"

extern "C" const char* kvpay_formats_version(void) { return KVPAY_VERSION_STRING; }

extern "C" int kvpay_formats_price_file(const char* input_path, const char* output_path,
                                        int input_format, int output_format, size_t jobs) {
  using namespace kvpay::cli;
  if (input_path == nullptr || output_path == nullptr) return -1;
  PriceOptions options;
  // "-" would be standard input or output: a path of that name is given as ./-.
  options.files.push_back(std::string(input_path) == "-" ? "./-" : input_path);
  options.output = std::string(output_path) == "-" ? "./-" : output_path;
  options.jobs = jobs;
  options.quiet = true;
  if (input_format != -1) {
    options.input_format = abi_format(input_format);
    if (!options.input_format) return -1;
  }
  if (output_format != -1) {
    options.output_format = abi_format(output_format);
    if (!options.output_format) return -1;
  }
  // The signals are the calling program's (Python's SIGINT is its
  // KeyboardInterrupt): no handler of the tool's is installed. A run that
  // a signal ends leaves the output as it was, and beside it the named
  // temporary file only where the file system refuses an unnamed one.
  never_watch_stop_signals();
  try {
    return price_command(options);
  } catch (...) {
    return 2;
  }
}
