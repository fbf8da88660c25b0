// kvpay_formats_price_buffer: rows in memory priced on all cores through the
// tool's readers, conversion, pricing and writers, results in input order.
#include <cstdlib>
#include <cstring>
#include <optional>

#include "formats/abi_support.h"
#include "formats/kvpay_formats.h"
#include "input/input_open.h"
#include "pipeline/batch_pricer.h"
#include "pipeline/ordered_pool.h"
#include "pipeline/price_stream.h"

namespace kvpay::cli {

// Prices a buffer of claims on worker threads and returns the output as one malloc'd text. The C
// entry point checks its arguments and clears the outputs, then price_buffer opens the input and
// streams it through the pricers, whose results are joined in one string. hand_over copies that
// string, or the reason the input did not open, into memory the caller frees; claim_records passes
// its error texts through it too.
int hand_over(int status, const std::string& text, char** output, std::size_t* output_size) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return -2;
  std::memcpy(copy, text.data(), text.size());
  // Lets callers given no size, such as those of claim_records, find the end. The reported size
  // leaves it out: a 5-byte text takes 6 bytes and reports 5.
  copy[text.size()] = '\0';
  *output = copy;
  if (output_size != nullptr) *output_size = text.size();
  return status;
}

namespace {

// One writer per format for every call: writers keep no state between rows,
// and making one builds its tables.
const RowWriter& writer_for(Format format) {
  // Function-local statics are initialised once even when several threads make the first call.
  static const std::unique_ptr<RowWriter> csv = make_writer(Format::csv);
  static const std::unique_ptr<RowWriter> jsonl = make_writer(Format::jsonl);
  static const std::unique_ptr<RowWriter> records = make_writer(Format::records);
  switch (format) {
    case Format::csv:
      return *csv;
    case Format::jsonl:
      return *jsonl;
    case Format::records:
      return *records;
  }
  return *csv;
}

int price_buffer(std::string input, Format in_format, Format out_format, std::size_t jobs,
                 char** output, std::size_t* output_size) {
  OpenInput in;
  std::string error;
  if (!open_input(InputSource::of_bytes("<claims>", std::move(input)), in_format, in, error))
    return hand_over(2, error, output, output_size);

  const RowWriter& writer = writer_for(out_format);
  std::string out;
  writer.begin(out);
  const std::size_t threads = worker_count(jobs);
  std::vector<std::unique_ptr<BatchPricer>> pricers;
  // The price hook indexes pricers by worker number, so their count must match the threads given
  // to price_stream.
  for (std::size_t i = 0; i < threads; ++i)
    pricers.push_back(std::make_unique<BatchPricer>(writer));
  bool row_errors = false;
  StreamHooks hooks;
  hooks.price = [&](std::size_t worker, PriceJob& job, PriceResult& result) {
    pricers[worker]->run(job, result);
  };
  hooks.deliver = [&](PriceResult& result) {
    // Nothing locks out or row_errors here: this relies on results being delivered one at a time,
    // in input order.
    out += result.output;
    row_errors = row_errors || result.tally.errors > 0;
    return true;
  };
  price_stream(in, hooks, {threads, {}});
  return hand_over(row_errors ? 1 : 0, out, output, output_size);
}

}  // namespace
}  // namespace kvpay::cli

extern "C" int kvpay_formats_price_buffer(const char* input, size_t size, int input_format,
                                          int output_format, size_t jobs, char** output,
                                          size_t* output_size) {
  using namespace kvpay::cli;
  const std::optional<Format> in = abi_format(input_format);
  const std::optional<Format> out = abi_format(output_format);
  if ((input == nullptr && size > 0) || output == nullptr || output_size == nullptr || !in || !out)
    return -1;
  *output = nullptr;
  *output_size = 0;
  try {
    return price_buffer(std::string(input == nullptr ? "" : input, size), *in, *out, jobs, output,
                        output_size);
  } catch (...) {
    return -2;  // std::bad_alloc: nothing else is thrown
  }
}

// Must stay the counterpart of the malloc in hand_over.
extern "C" void kvpay_formats_free(char* output) { std::free(output); }
