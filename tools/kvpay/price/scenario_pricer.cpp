/*
 * Prices a job's rows under each scenario and appends the written rows to the job's result. run
 * reads a row once through rows_, then for each scenario asks it for the changed row, prices that
 * and writes it before going on. The members that hold row data are refilled as it goes, so an
 * object serves one thread at a time.
 */
#include "price/scenario_pricer.h"

#include <algorithm>

#include "common/messages.h"

namespace kvpay::cli {

JobRows job_rows_for(std::size_t scenarios) {
  // A block of a few claims' rows is still worth a job when each is priced
  // for many scenarios.
  constexpr std::size_t kFewestBytes = 4096, kFewestRows = 16;
  // A run without scenarios divides by one. With 1000 scenarios a block gets a thousandth of its
  // bytes, but not under 4096, and a batch not under 16 rows.
  const std::size_t n = std::max<std::size_t>(scenarios, 1);
  return {std::max(kBlockBytes / n, kFewestBytes), std::max(kBatchRows / n, kFewestRows),
          std::max(kBatchBytes / n, kFewestBytes)};
}

ScenarioPricer::ScenarioPricer(const RowWriter& writer, const std::vector<Scenario>& scenarios,
                               bool named, bool keep_unread, const std::vector<std::size_t>& kept)
    : writer_(writer),
      scenarios_(scenarios),
      named_(named),
      keep_unread_(keep_unread),
      kept_(kept.empty() ? std::nullopt : std::optional<KeptReader>(std::in_place, kept)) {
  // One entry per scenario, in the same order, as run uses one index for both lists.
  for (const Scenario& scenario : scenarios) changes_.emplace_back(scenario.changes);
}

void ScenarioPricer::run(const PriceJob& job, PriceResult& result) {
  if (!start_result(job, result)) return;
  if (named_) result.scenarios.assign(scenarios_.size(), PaymentTally{});
  static const kvpay_field* const total_payment = kvpay_field_find("payment", "total_payment");
  const InputFile& file = *job.file;
  const RowBatch& batch = job.batch;
  result.output.reserve(batch.rows.size() * scenarios_.size() * 640);
  const bool carries = named_ || kept_;
  for (const RawRow& raw : batch.rows) {
    const std::string_view text = batch.row_text(raw);
    rows_.read(file, text, raw);
    // Drops the last row's kept values and leaves slot 0 for the name when named; without it each
    // row would add its values to those before.
    carried_.resize(named_ ? 1 : 0);
    if (kept_) {
      kept_->read(file, text, raw, kept_values_);
      carried_.insert(carried_.end(), kept_values_.begin(), kept_values_.end());
    }
    bool unread = false;
    for (std::size_t s = 0; s < scenarios_.size(); ++s) {
      const Scenario& scenario = scenarios_[s];
      const ClaimRow* row = nullptr;
      const bool ok = rows_.changed(changes_[s], row);
      // Only this first value differs between the scenarios of a row, so the row must be written
      // before the next name replaces it.
      if (named_) carried_[0] = {KeptValue::Kind::text, scenario.name};
      OutputRow out;
      // The row is used even where changed fails: its id, line and error go into the message and
      // the written row.
      out.id = row->has_id ? &row->id : nullptr;
      if (carries) out.kept = &carried_;
      CallRecords call;
      if (ok) {
        price_into(row->records.view(), call.place());
        result.tally.add_priced(call.return_code(),
                                {call.record(total_payment->record_id) + total_payment->offset,
                                 static_cast<std::size_t>(total_payment->width)});
        if (named_) result.scenarios[s].add_priced(call);
        out.call = &call;
      } else {
        result.tally.count_error();
        if (named_) result.scenarios[s].count_error();
        unread = true;
        const bool given_back = raw.problem != RawRow::Problem::too_long;
        append_row_message(
            result.messages, file.name, row->line,
            (named_ ? "scenario " + quoted(std::string_view(scenario.name)) + ": "
                    : std::string()) +
                row->error +
                (keep_unread_ && !given_back ? std::string(kNotGivenBack) : std::string()));
        out.error = row->error;
      }
      writer_.row(result.output, out);
      // One end for each row written, failed ones too: 10 claims in 3 scenarios give 30 ends.
      result.row_ends.push_back(result.output.size());
    }
    // A row that some scenario could not read is kept once, as written, to
    // be mended; one too long to hold was never kept.
    if (unread && keep_unread_ && raw.problem != RawRow::Problem::too_long) {
      result.unread += text;
      result.unread += '\n';
      result.unread_header = file.header;
    }
  }
}

}  // namespace kvpay::cli
