/*
 * Carries a diff from its options to its exit status: it opens both inputs and the output, pairs
 * the rows by key or by position, renders the outcome and derives the status from the counts.
 * Worker threads share the settings, while each has a ResultComparer with its own reader and row.
 * NEW goes first and OLD second into the shared pairing code, so what that code calls claims is
 * NEW here and what it calls other is OLD.
 */
#include "diff/diff_command.h"

#include <memory>

#include "common/help_text.h"
#include "common/messages.h"
#include "compare/compare_results.h"
#include "compare/paired_inputs.h"
#include "compare/row_comparer.h"
#include "diff/diff_render.h"
#include "output/output_sink.h"
#include "pipeline/ordered_pool.h"

namespace kvpay::cli {
namespace {

constexpr std::string_view kHelpFooter =
    "\nOLD and NEW are two runs of priced rows: the output of 'kvpay price' (CSV or\n"
    "JSON Lines with its columns, or records of ResultRecord and PaymentRecord),\n"
    "or another implementation's in the same columns. With --key id, rows pair by\n"
    "their id in any order: a row of NEW whose id OLD lacks is added, a row of OLD\n"
    "whose id NEW lacks is removed. Without it, rows pair by position. Compared are\n"
    "the fields the routine writes, as 'kvpay compare' compares them; differences\n"
    "are new - old, exactly. Only the hash of each id of OLD and where its row\n"
    "lies are held, whatever the size of the files.\n\n"
    "Exit status: 0 the runs agree, 1 a row was added, removed or changed, or\n"
    "could not be read, 2 usage error, unreadable input or unwritable output.\n\n"
    "Example: kvpay diff --key id examples/claims.expected.csv "
    "examples/claims.other.csv";

constexpr int kDiffers = 1;
constexpr int kFailed = 2;

// Reads a row of NEW and compares it with its row of OLD; one per worker
// thread.
class ResultComparer : public RowComparer {
 public:
  // Holds a reference to settings, not a copy, so they must outlive the comparer. In diff_command
  // they are declared before the pairing that owns the comparers, and so are destroyed after it.
  ResultComparer(const CompareSettings& settings, std::size_t show)
      : settings_(settings), show_(show) {}

  bool read(const InputFile& file, std::string_view text, const RawRow& raw) override {
    // Fills row_, from which side(), error() and compare() then answer; they describe the row read
    // last, so read() must come first.
    return reader_.read(file, text, raw, row_);
  }
  RowSide side() const override { return {row_.line, row_.has_id, row_.id}; }
  const std::string& error() const override { return row_.error; }
  void compare(std::uint64_t row, const ResultRow& old_row, CompareReport& report) override {
    compare_results(row, row_, old_row, settings_, show_, report);
  }

 private:
  const CompareSettings& settings_;
  std::size_t show_;
  ResultReader reader_;
  ResultRow row_;
};

}  // namespace

std::string diff_help() { return command_help(kHelpFooter, false); }

int diff_command(const DiffOptions& options) {
  const PairChoice choice{
      "diff",
      {"NEW", options.new_path, options.new_format, "--new-format", &result_columns()},
      {"OLD", options.old_path, options.old_format, "--old-format", &result_columns()},
      options.key,
      "the one key column of priced rows",
      options.output,
      options.delimiter,
      options.coding};
  OpenInput new_rows, old_rows;
  if (const int status = open_pair(choice, new_rows, old_rows)) return status;
  std::string error;
  // Opened before the rows are paired, so an output that cannot be opened ends the run before that
  // work is done.
  std::unique_ptr<OutputSink> sink = OutputSink::open(options.output, error);
  if (!sink) {
    to_stderr("kvpay: " + error + "\n");
    return kFailed;
  }

  CompareSettings settings = options.settings;
  // Set on a local copy, since options is const. The return code tables of both reports are built
  // from these counts.
  settings.count_return_codes = true;
  CompareOutcome outcome;
  outcome.claims_name = new_rows.file->name;
  outcome.other_name = old_rows.file->name;
  outcome.show = options.show;
  // Points at the local settings; the renderers read the tolerance through it, so it must not be
  // used after this function returns.
  outcome.settings = &settings;
  Pairing pairing;
  pairing.key = options.key;
  pairing.show = options.show;
  pairing.quiet = options.quiet;
  for (std::size_t i = 0, n = worker_count(options.jobs); i < n; ++i)
    pairing.comparers.push_back(std::make_unique<ResultComparer>(settings, options.show));
  if (!options.key) {
    pair_by_position(new_rows, old_rows, pairing, outcome);
  } else if (!pair_by_key(new_rows, old_rows, pairing, outcome, error)) {
    to_stderr("kvpay: " + error + "\n");
    return kFailed;
  }

  bool failed = false;
  // A read error does not hold back the report: what was paired is still written, and the status
  // turns to 2 further down. Both files are looked at, so two errors give two messages.
  for (const OpenInput* in : {&old_rows, &new_rows}) {
    if (in->framer->error().empty()) continue;
    to_stderr("kvpay: " + in->framer->error() + "\n");
    failed = true;
  }
  sink->write(options.json ? render_diff_json(outcome) : render_diff_text(outcome));
  sink->close();
  // Looked at after close(), so that an error met while closing counts as well as one met while
  // writing.
  if (!sink->error().empty()) {
    to_stderr("kvpay: " + sink->error() + "\n");
    return kFailed;
  }
  // Comes before the counts are judged: a run cut short by a read error returns 2, even if the
  // rows it did pair agree.
  if (failed) return kFailed;
  const CompareReport& r = outcome.report;
  // A row that could not be compared counts as a difference: with differing 0 and not_compared 1
  // the status is 1, not 0.
  const bool differs = r.differing > 0 || r.not_compared > 0 || rows_added(outcome) > 0 ||
                       rows_removed(outcome) > 0 ||
                       (outcome.keyed && outcome.keyed->anything_unpaired());
  return differs ? kDiffers : 0;
}

}  // namespace kvpay::cli
