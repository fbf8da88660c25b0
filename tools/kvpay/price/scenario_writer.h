// The rows of a what-if run (price --scenarios) that chooses no columns:
// each row as the writer of every column writes it, with the scenario's
// name in a column of its own right after id. The rows of a run that
// chooses columns come from the writer of that choice, the name as its
// first kept column.
#pragma once

#include <memory>
#include <string>

#include "common/formats.h"
#include "output/output.h"

namespace kvpay::cli {

class ScenarioWriter final : public RowWriter {
 public:
  // format: csv or jsonl.
  explicit ScenarioWriter(Format format) : format_(format), rows_(make_writer(format)) {}
  void begin(std::string& out) const override;
  // row.kept holds the scenario's name as its one value.
  void row(std::string& out, const OutputRow& row) const override;

 private:
  // Where the id of the row written at start of out ends.
  std::size_t id_end(const std::string& out, std::size_t start) const;

  Format format_;
  std::unique_ptr<RowWriter> rows_;
};

}  // namespace kvpay::cli
