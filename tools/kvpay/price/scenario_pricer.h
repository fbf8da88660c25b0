// Prices each row of a batch once per scenario (price --set, --scenarios):
// the row read once, then changed, priced and written for each scenario in
// turn, so that the rows of a claim come together, in the order of the
// scenarios.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "input/claim_changes.h"
#include "input/kept_reader.h"
#include "output/output.h"
#include "pipeline/batch_pricer.h"
#include "pipeline/price_stream.h"
#include "price/scenarios_file.h"

namespace kvpay::cli {

// How many rows a job of a run of this many scenarios holds: a block or a
// batch of rows as ever divided by the scenarios, down to a floor, as each
// row is priced and written once per scenario; so that the output a job
// holds, and the memory in flight, stay about those of a run without them.
JobRows job_rows_for(std::size_t scenarios);

// One per worker thread.
class ScenarioPricer {
 public:
  // named: each row carries its scenario's name as its first kept value
  // (before the kept columns), its messages name the scenario, and the
  // counts of each scenario go to PriceResult::scenarios; else the
  // scenarios are one list of changes (--set) and the rows are as without
  // them. keep_unread and kept: as for BatchPricer.
  ScenarioPricer(const RowWriter& writer, const std::vector<Scenario>& scenarios, bool named,
                 bool keep_unread, const std::vector<std::size_t>& kept);
  void run(const PriceJob& job, PriceResult& result);

 private:
  const RowWriter& writer_;
  const std::vector<Scenario>& scenarios_;
  std::vector<PlacedChanges> changes_;  // of each scenario
  bool named_;
  bool keep_unread_;
  std::optional<KeptReader> kept_;
  ChangedRows rows_;
  std::vector<KeptValue> kept_values_;
  // What a row carries: the scenario's name (when named), then the kept values.
  std::vector<KeptValue> carried_;
};

}  // namespace kvpay::cli
