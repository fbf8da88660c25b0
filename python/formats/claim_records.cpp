// kvpay_formats_claim_records: one claim's named values placed into its
// records by the tool's conversion.
#include <cstring>

#include "formats/abi_support.h"
#include "formats/kvpay_formats.h"
#include "input/input_open.h"

namespace kvpay::cli {
namespace {

// Opens the bytes as an input, converts the first row with ClaimReader and copies the resulting
// records into the caller's buffer. Failures leave through hand_over, which puts the reason in
// *error: status 2 when the input does not open, 1 when there is no row or it does not convert.
int claim_records(std::string input, Format format, char* records, char** error) {
  OpenInput in;
  std::string problem;
  if (!open_input(InputSource::of_bytes("<claim>", std::move(input)), format, in, problem))
    return hand_over(2, problem, error, nullptr);
  RowBatch batch;
  if (!in.framer->next_batch(batch, 1, kBatchBytes))
    return hand_over(1, "no claim row", error, nullptr);
  const RawRow& raw = batch.rows.front();
  ClaimReader reader;
  ClaimRow row;
  if (!reader.read(*in.file, batch.row_text(raw), raw, row))
    return hand_over(1, row.error, error, nullptr);
  // Written only once the row has converted, so a failed call leaves records untouched. No size
  // comes with the pointer: the caller must provide KVPAY_FORMATS_RECORDS_SIZE bytes.
  char* at = records;
  for (const auto& part :
       {std::string_view(row.records.claim.data(), row.records.claim.size()),
        std::string_view(row.records.provider.data(), row.records.provider.size()),
        std::string_view(row.records.wage_index.data(), row.records.wage_index.size())}) {
    std::memcpy(at, part.data(), part.size());
    at += part.size();
  }
  return 0;
}

}  // namespace
}  // namespace kvpay::cli

extern "C" int kvpay_formats_claim_records(const char* input, size_t size, int input_format,
                                           char* records, char** error) {
  using namespace kvpay::cli;
  const std::optional<Format> format = abi_format(input_format);
  if ((input == nullptr && size > 0) || records == nullptr || error == nullptr || !format)
    return -1;
  *error = nullptr;
  try {
    return claim_records(std::string(input == nullptr ? "" : input, size), *format, records, error);
  } catch (...) {
    // No exception may cross into a C caller.
    return -2;  // std::bad_alloc: nothing else is thrown
  }
}
