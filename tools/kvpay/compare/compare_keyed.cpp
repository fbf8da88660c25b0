/*
 * Pairs the rows of two files by key in two passes, both on a pool of worker threads. The first
 * pass reads the other file whole into OtherRows, where the first row of each key is held; the
 * second prices the claims batch by batch and looks up each one's partner. Workers only read the
 * held rows and fill a result of their own; the callback that takes the results in input order
 * does all the changes to shared state, such as messages, totals and the marks on paired rows.
 * Rows still unmarked after the last claim are those only the other file has.
 */
#include "compare/compare_keyed.h"

#include <unistd.h>

#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/messages.h"
#include "compare/compare_results.h"
#include "output/output_sink.h"
#include "output/progress.h"
#include "pipeline/ordered_pool.h"

namespace kvpay::cli {
namespace {

// The other file's rows, held by key. Rows keep their place in the file, so
// that those no claim pairs with are reported in the file's order.
struct OtherRows {
  // Unreadable rows are held too, if they have a key, so that their claim counts as not compared
  // and not as missing from the other file.
  struct Entry {
    ResultRow row;
    bool readable = false;
    std::uint64_t row_number = 0;
    std::uint64_t paired_line = 0;  // the line of the first claim with its key; 0: none yet
  };
  // The keys are views of the id strings inside the entries. Appending to a deque does not move
  // its elements, whereas a growing vector would, and would leave the views dangling.
  std::deque<Entry> entries;  // a deque, so that the keys below stay valid
  std::unordered_map<std::string_view, std::size_t> by_key;

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // The index of the entry with this key, or kNone.
  std::size_t find(std::string_view key) const {
    const auto it = by_key.find(key);
    return it == by_key.end() ? kNone : it->second;
  }
};

std::string key_text(std::string_view key) { return quoted(key); }

// The row number travels with the batch because workers finish in any order and cannot count rows
// themselves.
struct ReadJob {
  RowBatch batch;
  std::uint64_t first_row = 0;
};

struct ReadResult {
  std::vector<ResultRow> rows;
  std::vector<bool> readable;
  std::uint64_t first_row = 0;
};

// Reads the whole other file on the worker threads, keeping each row with a
// key that no earlier row had; the others are reported and not compared.
void read_other(OpenInput& other, std::size_t threads, const std::string& key, OtherRows& rows,
                CompareOutcome& outcome) {
  KeyedPairing& keyed = *outcome.keyed;
  CompareReport& report = outcome.report;
  // A reader keeps parsing state, so each worker has its own, chosen by the worker's index.
  std::vector<ResultReader> readers(threads);
  const InputFile& file = *other.file;
  OrderedPool<ReadJob, ReadResult> pool(
      threads,
      [&](std::size_t worker, ReadJob& job, ReadResult& result) {
        result.first_row = job.first_row;
        result.rows.resize(job.batch.rows.size());
        result.readable.resize(job.batch.rows.size());
        for (std::size_t k = 0; k < job.batch.rows.size(); ++k) {
          const RawRow& raw = job.batch.rows[k];
          result.readable[k] =
              readers[worker].read(file, job.batch.row_text(raw), raw, result.rows[k]);
        }
      },
      [&](ReadResult& result) {
        // This part changes rows and outcome without a lock, so it has to run for one result at a
        // time, and in file order: the first row of a key is the one kept.
        std::string messages;
        for (std::size_t k = 0; k < result.rows.size(); ++k) {
          ResultRow& row = result.rows[k];
          const bool readable = result.readable[k];
          if (!readable) {
            ++report.other_unreadable;
            messages += row_message(file.name, row.line, row.error);
          }
          // The key is tested even when the row is unreadable, since the id may have been read
          // before the problem was met. An unreadable row has its message already, so it gets no
          // second one.
          if (!row.has_id || row.id.empty()) {
            if (readable)
              messages += row_message(file.name, row.line, "no " + key + " to pair the row by");
            ++keyed.no_key_other;
            ++report.not_compared;
            continue;
          }
          if (const std::size_t first = rows.find(row.id); first != OtherRows::kNone) {
            messages += row_message(file.name, row.line,
                                    key + " " + key_text(row.id) + " is also on line " +
                                        std::to_string(rows.entries[first].row.line) +
                                        "; this row is not compared");
            ++keyed.repeated_other;
            ++report.not_compared;
            continue;
          }
          OtherRows::Entry& entry = rows.entries.emplace_back();
          // The row has to be moved into its entry before the key is stored: the map must view the
          // id in the entry, not the one in the result, which goes away.
          entry.row = std::move(row);
          entry.readable = readable;
          // Row numbers start at 1: in a batch whose first row is 501, k = 2 gives 503.
          entry.row_number = result.first_row + k;
          rows.by_key.emplace(entry.row.id, rows.entries.size() - 1);
        }
        if (!messages.empty()) to_stderr(messages);
        return true;
      });
  std::uint64_t next_row = 1;
  for (;;) {
    ReadJob job;
    if (!other.framer->next_batch(job.batch, kBatchRows, kBatchBytes)) break;
    job.first_row = next_row;
    next_row += job.batch.rows.size();
    pool.submit(std::move(job));
  }
  // The table must be complete before any claim is looked up, because the comparers read it
  // without a lock.
  pool.finish();
  outcome.other_rows = next_row - 1;
}

struct PairJob {
  RowBatch batch;
  std::uint64_t first_row = 0;
};

// One job's share of the outcome, filled by a single worker without touching shared state and
// added to the totals later.
struct PairResult {
  CompareReport report;
  std::string messages;
  // Each claim that found its key: the entry and the claim's line.
  std::vector<std::pair<std::size_t, std::uint64_t>> paired;
  std::uint64_t only_in_claims = 0;
  std::uint64_t no_key = 0;
  std::vector<UnpairedRow> claims_only;  // the first `show`
  std::uint64_t rows = 0;
  std::uint64_t bytes_done = 0;
};

// Reads, prices and compares the claims of a job with the rows of their
// keys; one per worker thread.
class KeyedComparer {
 public:
  // Keeps references only, so the file, the rows and the options must outlive the comparer, and no
  // row may be added while it runs.
  KeyedComparer(const InputFile& claims, const OtherRows& other, const CompareOptions& options)
      : claims_(claims), other_(other), options_(options) {}

  // Each claim ends in one of four ways: without a key, without a partner, paired but not
  // comparable, or compared. An unreadable claim counts as not compared in each case, never as
  // only in the claims file.
  void run(const PairJob& job, PairResult& result) {
    result.rows = job.batch.rows.size();
    result.bytes_done = job.batch.bytes_read;
    const std::string& key = *options_.key;
    for (std::size_t k = 0; k < job.batch.rows.size(); ++k) {
      const RawRow& raw = job.batch.rows[k];
      const bool readable = reader_.read(claims_, job.batch.row_text(raw), raw, claim_);
      if (!readable) {
        ++result.report.claims_unreadable;
        result.messages += row_message(claims_.name, claim_.line, claim_.error);
      }
      if (!claim_.has_id || claim_.id.empty()) {
        if (readable)
          result.messages +=
              row_message(claims_.name, claim_.line, "no " + key + " to pair the row by");
        ++result.no_key;
        ++result.report.not_compared;
        continue;
      }
      const std::size_t index = other_.find(claim_.id);
      if (index == OtherRows::kNone) {
        if (!readable) {
          ++result.report.not_compared;
          continue;
        }
        ++result.only_in_claims;
        // The limit holds per job here; the callback that merges the jobs applies it again to the
        // whole.
        if (result.claims_only.size() < options_.show)
          result.claims_only.push_back({job.first_row + k, claim_.line, claim_.id});
        continue;
      }
      // Noted before the test for readable rows, so that a partner whose claim cannot be read is
      // still marked as paired and not reported as only in the other file.
      result.paired.emplace_back(index, claim_.line);
      const OtherRows::Entry& entry = other_.entries[index];
      if (!readable || !entry.readable) {
        ++result.report.not_compared;
        continue;
      }
      const CallRecords mine = price_claim(claim_.records);
      // The ids are equal here, as the row was found by the claim's id, so compare_row can find
      // differences only in the fields.
      compare_row(job.first_row + k, claim_, mine, entry.row, options_.settings, options_.show,
                  result.report);
    }
  }

 private:
  const InputFile& claims_;
  const OtherRows& other_;
  const CompareOptions& options_;
  ClaimReader reader_;
  ClaimRow claim_;
};

}  // namespace

// Needs options.key to be set. The claims can be streamed in batches, but the other file is held
// in memory whole.
void pair_by_key(OpenInput& claims, OpenInput& other, const CompareOptions& options,
                 CompareOutcome& outcome) {
  outcome.keyed.emplace();
  KeyedPairing& keyed = *outcome.keyed;
  keyed.key = *options.key;
  const std::size_t threads = worker_count(options.jobs);

  // The other file first, whole: a claim's partner may be anywhere in it.
  OtherRows rows;
  read_other(other, threads, keyed.key, rows, outcome);

  std::vector<std::unique_ptr<KeyedComparer>> comparers;
  for (std::size_t i = 0; i < threads; ++i)
    comparers.push_back(std::make_unique<KeyedComparer>(*claims.file, rows, options));
  std::uint64_t rows_done = 0;
  // Progress is shown only when stderr is a terminal and quiet is not set.
  Progress progress(!options.quiet && ::isatty(STDERR_FILENO), claims.source->size());
  const InputFile& file = *claims.file;
  OrderedPool<PairJob, PairResult> pool(
      threads,
      [&](std::size_t worker, PairJob& job, PairResult& result) {
        comparers[worker]->run(job, result);
      },
      [&](PairResult& result) {
        // In input order: the first claim of a key is its partner's; a later
        // claim with the same key was compared with the same row, and is
        // reported.
        for (const auto& [index, line] : result.paired) {
          OtherRows::Entry& e = rows.entries[index];
          if (e.paired_line == 0) {
            e.paired_line = line;
            continue;
          }
          ++keyed.repeated_claims;
          result.messages +=
              row_message(file.name, line,
                          keyed.key + " " + key_text(e.row.id) + " is also on line " +
                              std::to_string(e.paired_line) + "; compared with the same row of " +
                              outcome.other_name);
        }
        if (!result.messages.empty()) {
          // The progress display is cleared first, so that messages do not run into it.
          progress.clear();
          to_stderr(result.messages);
        }
        outcome.report.add(std::move(result.report), options.show);
        keyed.only_in_claims += result.only_in_claims;
        keyed.no_key_claims += result.no_key;
        for (UnpairedRow& r : result.claims_only) {
          if (keyed.claims_only_shown.size() >= options.show) break;
          keyed.claims_only_shown.push_back(std::move(r));
        }
        rows_done += result.rows;
        progress.update(rows_done, result.bytes_done);
        return true;
      });
  std::uint64_t next_row = 1;
  for (;;) {
    PairJob job;
    if (!claims.framer->next_batch(job.batch, kBatchRows, kBatchBytes)) break;
    job.first_row = next_row;
    next_row += job.batch.rows.size();
    pool.submit(std::move(job));
  }
  pool.finish();
  progress.clear();
  outcome.claims_rows = next_row - 1;

  // Done after finish(), when every claim has had its chance to mark a partner. Repeated rows and
  // rows without a key were never made entries, so they are not counted a second time here.
  for (const OtherRows::Entry& e : rows.entries) {
    if (e.paired_line != 0) continue;
    ++keyed.only_in_other;
    if (keyed.other_only_shown.size() < options.show)
      keyed.other_only_shown.push_back({e.row_number, e.row.line, e.row.id});
  }
}

}  // namespace kvpay::cli
