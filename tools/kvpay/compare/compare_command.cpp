/*
 * Runs `compare` from opened inputs to exit status. compare_command opens both inputs and then the
 * output, gives each worker a ClaimComparer of its own, and has the rows paired by position or by
 * key. The pairing fills one CompareOutcome, which finish turns into messages on stderr, the
 * written report and the status. The settings are shared by reference with the comparers and by
 * pointer with the outcome, so the options must stay alive until finish returns.
 */
#include "compare/compare_command.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/help_text.h"
#include "common/messages.h"
#include "compare/compare_render.h"
#include "compare/compare_results.h"
#include "compare/compare_rows.h"
#include "compare/paired_inputs.h"
#include "compare/row_comparer.h"
#include "input/input_open.h"
#include "output/output_sink.h"
#include "pipeline/batch_pricer.h"
#include "pipeline/ordered_pool.h"

namespace kvpay::cli {
namespace {

constexpr std::string_view kHelpFooter =
    "\nOTHER holds the other implementation's results for the claims of CLAIMS, in\n"
    "the same order: records (per line the 62 bytes of ResultRecord and the 189\n"
    "of PaymentRecord) or CSV / JSON Lines with the output columns of 'price'.\n"
    "Compared are the fields the routine writes: return_code and calc_version,\n"
    "and every other output field when both sides calculated the claim; the id\n"
    "too when both rows have one. A claim this routine rejects with \"59\" or\n"
    "\"61\" that the other priced (\"00\", \"02\") is a known difference, counted\n"
    "apart.\n\n"
    "Exit status: 0 nothing differs but known differences, 1 a field differs, a\n"
    "row could not be read or the row counts differ, 2 usage error, unreadable\n"
    "input or unwritable output.\n\n"
    "Example: kvpay compare examples/claims.csv examples/claims.other.csv\n"
    "Example: kvpay compare --key id --tolerance 0.01 examples/claims.csv "
    "examples/claims.other.csv";

}  // namespace

std::string compare_help() { return command_help(kHelpFooter, false); }

namespace {

constexpr int kDiffers = 1;
// Outranks kDiffers: finish returns 2 after a read or write error even when fields differ as well.
constexpr int kFailed = 2;

// Reads a claim, prices it and compares the result; one per worker thread.
class ClaimComparer : public RowComparer {
 public:
  ClaimComparer(const CompareSettings& settings, std::size_t show)
      : settings_(settings), show_(show) {}

  // Fills claim_, which side(), error() and compare() then use, so they speak of the claim read
  // last and read() has to come first.
  bool read(const InputFile& file, std::string_view text, const RawRow& raw) override {
    return reader_.read(file, text, raw, claim_);
  }
  RowSide side() const override { return {claim_.line, claim_.has_id, claim_.id}; }
  const std::string& error() const override { return claim_.error; }
  void compare(std::uint64_t row, const ResultRow& other, CompareReport& report) override {
    const CallRecords mine = price_claim(claim_.records);
    compare_row(row, claim_, mine, other, settings_, show_, report);
  }

 private:
  // A reference, not a copy: the CompareSettings passed in must outlive the comparer.
  const CompareSettings& settings_;
  std::size_t show_;
  // The reader and the claim belong to one comparer and are reused from row to row, so two threads
  // must not share a comparer.
  ClaimReader reader_;
  ClaimRow claim_;
};

// After the rows: read errors, the report written, and the exit status.
int finish(const CompareOutcome& outcome, OpenInput& claims, OpenInput& other, OutputSink& sink,
           bool json) {
  bool failed = false;
  // Both inputs are looked at before anything returns, so errors in both are reported. The report
  // is still written after a read error, and only then does the status become 2.
  for (const OpenInput* in : {&claims, &other}) {
    if (in->framer->error().empty()) continue;
    to_stderr("kvpay: " + in->framer->error() + "\n");
    failed = true;
  }
  // Paired by key, the counts may differ; the rows without a partner say how.
  const bool counts_differ = !outcome.keyed && outcome.claims_rows != outcome.other_rows;
  if (counts_differ)
    to_stderr("kvpay: " + outcome.claims_name + " has " + std::to_string(outcome.claims_rows) +
              " rows, " + outcome.other_name + " has " + std::to_string(outcome.other_rows) + "\n");

  sink.write(json ? render_json(outcome) : render_text(outcome));
  sink.close();
  // The error is read after close(), so that a failure that shows only on closing counts too.
  if (!sink.error().empty()) {
    to_stderr("kvpay: " + sink.error() + "\n");
    return kFailed;
  }
  if (failed) return kFailed;
  const CompareReport& r = outcome.report;
  const bool differs = counts_differ || r.differing > 0 || r.not_compared > 0 ||
                       (outcome.keyed && outcome.keyed->anything_unpaired());
  return differs ? kDiffers : 0;
}

}  // namespace

int compare_command(const CompareOptions& options) {
  const PairChoice choice{
      "compare",
      {"CLAIMS", options.claims, options.claims_format, "--input-format", &claim_columns()},
      {"OTHER", options.other, options.other_format, "--other-format", &result_columns()},
      options.key,
      "the one column that claims and results both carry",
      options.output,
      options.delimiter,
      options.coding};
  OpenInput claims, other;
  // A status other than 0 ends the run here, before OutputSink::open is given the output path, so
  // inputs that cannot be opened do not cost an existing report.
  if (const int status = open_pair(choice, claims, other)) return status;
  std::string error;
  std::unique_ptr<OutputSink> sink = OutputSink::open(options.output, error);
  if (!sink) {
    to_stderr("kvpay: " + error + "\n");
    return kFailed;
  }

  CompareOutcome outcome;
  outcome.claims_name = claims.file->name;
  outcome.other_name = other.file->name;
  outcome.show = options.show;
  outcome.settings = &options.settings;
  Pairing pairing;
  pairing.key = options.key;
  pairing.show = options.show;
  pairing.quiet = options.quiet;
  // worker_count gives at least 1, so there is always a comparer. With jobs 0 on a process allowed
  // 4 cores it gives 4, and with jobs 2 it gives 2.
  for (std::size_t i = 0, n = worker_count(options.jobs); i < n; ++i)
    pairing.comparers.push_back(std::make_unique<ClaimComparer>(options.settings, options.show));
  // Pairing by position returns no failure of its own; what went wrong while reading is left in
  // the framers for finish to find. Pairing by key can fail as a whole, and then the run ends with
  // status 2 and no report written.
  if (!options.key) {
    pair_by_position(claims, other, pairing, outcome);
  } else if (!pair_by_key(claims, other, pairing, outcome, error)) {
    to_stderr("kvpay: " + error + "\n");
    return kFailed;
  }
  return finish(outcome, claims, other, *sink, options.json);
}

}  // namespace kvpay::cli
