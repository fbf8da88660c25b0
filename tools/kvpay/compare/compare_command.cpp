#include "compare/compare_command.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/help_text.h"
#include "common/messages.h"
#include "compare/compare_keyed.h"
#include "compare/compare_render.h"
#include "compare/compare_results.h"
#include "compare/compare_rows.h"
#include "input/input_open.h"
#include "output/output_sink.h"
#include "output/progress.h"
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
constexpr int kFailed = 2;

// Rows of one batch, from row `from` on.
struct Slice {
  std::shared_ptr<const RowBatch> batch;
  std::size_t from = 0;
};

// As many rows of each file, paired in order.
struct CompareJob {
  Slice claims;
  Slice other;
  std::size_t rows = 0;
  std::uint64_t first_row = 0;   // number of the first pair, from 1
  std::uint64_t bytes_done = 0;  // of the claims, for the progress line
};

struct CompareResult {
  CompareReport report;
  std::string messages;  // for stderr, one line each
  std::uint64_t rows = 0;
  std::uint64_t bytes_done = 0;
};

// One input, batch by batch, handing out its rows in runs. A batch is
// shared by the jobs that hold its rows and freed after the last of them.
class RowCursor {
 public:
  explicit RowCursor(RowFramer& framer) : framer_(framer) {}

  // The rows left in the current batch, reading the next when it is used
  // up; 0 at the end of the input.
  std::size_t available() {
    while (!ended_ && (batch_ == nullptr || next_ == batch_->rows.size())) {
      auto batch = std::make_shared<RowBatch>();
      if (!framer_.next_batch(*batch, kBatchRows, kBatchBytes)) {
        ended_ = true;
        batch_.reset();
        break;
      }
      batch_ = std::move(batch);
      next_ = 0;
    }
    return ended_ ? 0 : batch_->rows.size() - next_;
  }

  Slice take(std::size_t n) {
    Slice slice{batch_, next_};
    next_ += n;
    return slice;
  }

  // Reads to the end, counting the rows left.
  std::uint64_t count_rest() {
    std::uint64_t n = 0;
    while (const std::size_t k = available()) {
      n += k;
      next_ += k;
    }
    return n;
  }

 private:
  RowFramer& framer_;
  std::shared_ptr<const RowBatch> batch_;
  std::size_t next_ = 0;
  bool ended_ = false;
};

// Reads, prices and compares the pairs of a job; one per worker thread.
class PairComparer {
 public:
  PairComparer(const InputFile& claims, const InputFile& other, const CompareSettings& settings,
               std::size_t show)
      : claims_(claims), other_(other), settings_(settings), show_(show) {}

  void run(const CompareJob& job, CompareResult& result) {
    result.rows = job.rows;
    result.bytes_done = job.bytes_done;
    const RowBatch& claims = *job.claims.batch;
    const RowBatch& other = *job.other.batch;
    for (std::size_t k = 0; k < job.rows; ++k) {
      const RawRow& raw_claim = claims.rows[job.claims.from + k];
      const RawRow& raw_other = other.rows[job.other.from + k];
      const bool claim_read =
          claim_reader_.read(claims_, claims.row_text(raw_claim), raw_claim, claim_);
      const bool other_read =
          result_reader_.read(other_, other.row_text(raw_other), raw_other, other_row_);
      if (!claim_read) {
        ++result.report.claims_unreadable;
        result.messages += row_message(claims_.name, claim_.line, claim_.error);
      }
      if (!other_read) {
        ++result.report.other_unreadable;
        result.messages += row_message(other_.name, other_row_.line, other_row_.error);
      }
      if (!claim_read || !other_read) {
        ++result.report.not_compared;
        continue;
      }
      const CallRecords mine = price_claim(claim_.records);
      compare_row(job.first_row + k, claim_, mine, other_row_, settings_, show_, result.report);
    }
  }

 private:
  const InputFile& claims_;
  const InputFile& other_;
  const CompareSettings& settings_;
  std::size_t show_;
  ClaimReader claim_reader_;
  ResultReader result_reader_;
  ClaimRow claim_;
  ResultRow other_row_;
};

int usage_error(const std::string& text) {
  to_stderr(usage_message("compare", text));
  return kFailed;
}

// After the rows: read errors, the report written, and the exit status.
int finish(const CompareOutcome& outcome, OpenInput& claims, OpenInput& other, OutputSink& sink,
           bool json) {
  bool failed = false;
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
  if (options.key && *options.key != kIdColumn)
    return usage_error("--key: rows can be paired by " + std::string(kIdColumn) +
                       ", the one column that claims and results both carry, not by " +
                       quoted(std::string_view(*options.key)));
  if (options.claims == "-" && options.other == "-")
    return usage_error("CLAIMS and OTHER cannot both be standard input");
  const struct {
    const std::string& path;
    const std::optional<Format>& format;
    const char* flag;
  } inputs[] = {{options.claims, options.claims_format, "--input-format"},
                {options.other, options.other_format, "--other-format"}};
  for (const auto& in : inputs) {
    if (!in.format && options.coding.plain() && format_needs_option(in.path))
      return usage_error("cannot tell the format of '" + in.path + "' from its name (" +
                         std::string(kFormatExtensions) + "); use " + in.flag);
    if (options.output != "-" && same_file(options.output, in.path))
      return usage_error("the output file '" + options.output + "' is also an input");
  }

  std::string error;
  OpenInput claims, other;
  // The coding is that of the records files among them.
  const auto coding_of = [&](const std::string& path, const std::optional<Format>& format) {
    const std::optional<Format> known = format ? format : format_from_path(path);
    return !known || known == Format::records ? options.coding : RecordsCoding{};
  };
  if (!open_input(options.claims, options.claims_format, claims, error, claim_columns(),
                  csv_delimiter_for(options.claims, options.delimiter),
                  coding_of(options.claims, options.claims_format)) ||
      !open_input(options.other, options.other_format, other, error, result_columns(),
                  csv_delimiter_for(options.other, options.delimiter),
                  coding_of(options.other, options.other_format))) {
    to_stderr("kvpay: " + error + "\n");
    return kFailed;
  }
  if (const std::string lacking = missing_columns_notice(*claims.file); !lacking.empty())
    to_stderr("kvpay: " + lacking + "\n");
  if (options.key) {
    for (const OpenInput* in : {&claims, &other})
      if (in->file->format == Format::records)
        return usage_error(in->file->name + ": records carry no " + *options.key +
                           " to pair by; --key needs CSV or JSON Lines");
  }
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
  if (options.key) {
    pair_by_key(claims, other, options, outcome);
    return finish(outcome, claims, other, *sink, options.json);
  }

  const std::size_t threads = worker_count(options.jobs);
  std::vector<std::unique_ptr<PairComparer>> comparers;
  for (std::size_t i = 0; i < threads; ++i)
    comparers.push_back(
        std::make_unique<PairComparer>(*claims.file, *other.file, options.settings, options.show));

  std::uint64_t rows_done = 0;
  Progress progress(!options.quiet && ::isatty(STDERR_FILENO), claims.source->size());
  OrderedPool<CompareJob, CompareResult> pool(
      threads,
      [&](std::size_t worker, CompareJob& job, CompareResult& result) {
        comparers[worker]->run(job, result);
      },
      [&](CompareResult& result) {
        if (!result.messages.empty()) {
          progress.clear();
          to_stderr(result.messages);
        }
        outcome.report.add(std::move(result.report), options.show);
        rows_done += result.rows;
        progress.update(rows_done, result.bytes_done);
        return true;
      });

  RowCursor claim_rows(*claims.framer), other_rows(*other.framer);
  std::uint64_t paired = 0;
  for (;;) {
    const std::size_t a = claim_rows.available();
    const std::size_t b = a > 0 ? other_rows.available() : 0;
    if (a == 0 || b == 0) break;
    CompareJob job;
    job.rows = std::min(a, b);
    job.claims = claim_rows.take(job.rows);
    job.other = other_rows.take(job.rows);
    job.first_row = paired + 1;
    job.bytes_done = claims.framer->bytes_read();
    paired += job.rows;
    pool.submit(std::move(job));
  }
  outcome.claims_rows = paired + claim_rows.count_rest();
  outcome.other_rows = paired + other_rows.count_rest();
  pool.finish();
  progress.clear();
  return finish(outcome, claims, other, *sink, options.json);
}

}  // namespace kvpay::cli
