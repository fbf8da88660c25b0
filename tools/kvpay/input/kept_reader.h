// The values of the input columns a run keeps (price --keep) in one row, as
// the row wrote them. A row that cannot be priced keeps what could be read
// of it: the fields a CSV row has at the header's places, the keys of a JSON
// object before the one at fault; the rest, and every value of a row that
// could not be cut into fields (a quote never closed, a row too long, a
// records line of another length), are absent. Values of EBCDIC records
// are kept as ASCII.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/column_choice.h"
#include "input/claim_reader.h"
#include "input/input_row.h"
#include "input/jsonl_input.h"
#include "input/row_framer.h"

namespace kvpay::cli {

// Keeps parsing state; use one reader per thread.
class KeptReader {
 public:
  // inputs: the kept columns, as indexes into layout().inputs.
  explicit KeptReader(std::vector<std::size_t> inputs) : inputs_(std::move(inputs)) {}

  // Sets values to one value per kept column, in their order. A value of a
  // JSON array of codes is its codes with ';' between them.
  void read(const InputFile& file, std::string_view text, const RawRow& raw,
            std::vector<KeptValue>& values);

 private:
  std::vector<std::size_t> inputs_;
  JsonlReader json_;
  InputRow row_;
  std::vector<std::string> fields_;
  std::string ascii_;  // a records line in EBCDIC, as ASCII
};

}  // namespace kvpay::cli
