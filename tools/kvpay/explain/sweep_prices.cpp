/*
 * Prices one claim at a list of values for a single column and writes the outcomes as CSV or JSON.
 * price_sweep returns one result per value, in the order of the values, and both writers pair
 * results with values by index, so they must be given the sweep the results came from.
 */
#include "explain/sweep_prices.h"

#include "common/column_choice.h"
#include "common/json.h"
#include "input/claim_changes.h"
#include "output/output.h"

namespace kvpay::cli {

std::vector<CallRecords> price_sweep(const ClaimRecords& claim, const SweepValues& sweep) {
  std::vector<CallRecords> calls;
  calls.reserve(sweep.values.size());
  ClaimRow row;
  std::vector<ClaimChange> change{{sweep.column, {}}};
  for (const std::string& value : sweep.values) {
    // Each point starts again from the claim as given, so nothing changed for one value carries
    // over to the next.
    row.records = claim;
    change.front().value = value;
    (void)apply_changes(change, row);  // each value was checked against its field
    calls.push_back(price_claim(row.records));
  }
  return calls;
}

std::string sweep_csv(const SweepValues& sweep, const std::vector<CallRecords>& calls,
                      const std::string* id, char delimiter) {
  RowChoice choice;
  // The swept value goes ahead of the usual columns as a kept column, with one name and one value
  // slot that is refilled for each row.
  choice.columns.insert(choice.columns.begin(), OutputColumn{OutputColumn::Kind::kept, 0});
  choice.kept_names = {kept_column_name(sweep.input)};
  choice.delimiter = delimiter;
  const std::unique_ptr<RowWriter> writer = make_writer(Format::csv, choice);
  std::string out;
  writer->begin(out);
  std::vector<KeptValue> kept(1);
  kept.front().kind = KeptValue::Kind::text;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    kept.front().text = sweep.values[i];
    OutputRow row;
    row.id = id;
    row.call = &calls[i];
    row.kept = &kept;
    writer->row(out, row);
  }
  return out;
}

std::string sweep_json(const SweepValues& sweep, const std::vector<CallRecords>& calls,
                       const std::string* id) {
  const std::unique_ptr<RowWriter> writer = make_writer(Format::jsonl);
  std::string out = "{\"column\": ";
  append_json_string(out, sweep.column);
  out += ", \"points\": {";
  for (std::size_t i = 0; i < calls.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    append_json_string(out, sweep.values[i]);
    out += ": ";
    OutputRow row;
    row.id = id;
    row.call = &calls[i];
    writer->row(out, row);
    // The row's line feed is dropped so that a comma can follow the object on its own line.
    if (out.back() == '\n') out.pop_back();
  }
  out += "\n}}\n";
  return out;
}

}  // namespace kvpay::cli
