/*
 * Sends one finished text through an OutputSink: open, one write, close.
 */
#include "output/whole_output.h"

#include <memory>

#include "output/output_sink.h"

namespace kvpay::cli {

int write_whole_output(const std::string& path, std::string_view text) {
  std::string error;
  std::unique_ptr<OutputSink> sink = OutputSink::open(path, error);
  if (!sink) {
    to_stderr("kvpay: " + error + "\n");
    return 2;
  }
  // When the reader closed the output, a failed write is forgiven, but close() must still succeed.
  if ((!sink->write(text) && !sink->closed_by_reader()) || !sink->close()) {
    to_stderr("kvpay: " + sink->error() + "\n");
    return 2;
  }
  return 0;
}

}  // namespace kvpay::cli
