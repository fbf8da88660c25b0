// Pairing by a key column: the other file is read first and indexed by the
// hash of each row's key (compare/key_index.h); then the rows of the
// streamed file are read on the worker threads, each finding the row of its
// key and reading it again to compare.
#include <unistd.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "common/messages.h"
#include "compare/key_index.h"
#include "compare/row_comparer.h"
#include "output/output_sink.h"
#include "output/progress.h"
#include "pipeline/ordered_pool.h"

namespace kvpay::cli {
namespace {

std::string key_text(std::string_view key) { return quoted(key); }

// A row of the other file read again: the row of its key, when it has one.
class IndexedRows {
 public:
  IndexedRows(const InputFile& file, const KeyIndex& index) : file_(file), index_(index) {}

  // The index of the row kept whose key is key, read into row_, or kNone;
  // false, with error set, when a row cannot be read again.
  bool find(std::string_view key, std::size_t& found, std::string& error) {
    bool failed = false;
    found = index_.find(KeyIndex::hash_of(key), [&](std::size_t i) {
      if (failed || !read(i, error)) {
        failed = true;
        return true;
      }
      return row_.has_id && row_.id == key;
    });
    return !failed;
  }
  // Reads the row kept at index into row().
  bool read(std::size_t index, std::string& error) {
    const KeyIndex::Entry& e = index_.entry(index);
    if (!index_.fetch(e, text_, error)) return false;
    RawRow raw;
    raw.length = text_.size();
    raw.line = e.line;
    reader_.read(file_, text_, raw, row_);
    return true;
  }
  const ResultRow& row() const { return row_; }

 private:
  const InputFile& file_;
  const KeyIndex& index_;
  ResultReader reader_;
  ResultRow row_;
  std::string text_;
};

// A batch of rows of one file, numbered from first_row.
struct BatchJob {
  RowBatch batch;
  std::uint64_t first_row = 0;
};

// Hands the rows of framer to pool batch by batch; returns how many.
template <class Pool>
std::uint64_t submit_batches(RowFramer& framer, Pool& pool) {
  std::uint64_t next_row = 1;
  for (;;) {
    BatchJob job;
    if (!framer.next_batch(job.batch, kBatchRows, kBatchBytes)) break;
    job.first_row = next_row;
    next_row += job.batch.rows.size();
    if (!pool.submit(std::move(job))) break;
  }
  return next_row - 1;
}

struct ReadRow {
  std::uint64_t line = 0;
  bool readable = false;
  bool has_id = false;
  std::string id;
  std::string error;
};

struct ReadResult {
  RowBatch batch;  // for the bytes of the rows kept
  std::vector<ReadRow> rows;
  std::uint64_t first_row = 0;
};

// Reads the whole other file on the worker threads, keeping each row with a
// key that no earlier row had; the others are reported and not compared.
bool read_other(OpenInput& other, std::size_t threads, const std::string& key, KeyIndex& index,
                CompareOutcome& outcome, std::string& error) {
  KeyedPairing& keyed = *outcome.keyed;
  CompareReport& report = outcome.report;
  std::vector<ResultReader> readers(threads);
  const InputFile& file = *other.file;
  IndexedRows earlier(file, index);
  bool failed = false;
  OrderedPool<BatchJob, ReadResult> pool(
      threads,
      [&](std::size_t worker, BatchJob& job, ReadResult& result) {
        result.first_row = job.first_row;
        result.rows.resize(job.batch.rows.size());
        ResultRow row;
        for (std::size_t k = 0; k < job.batch.rows.size(); ++k) {
          const RawRow& raw = job.batch.rows[k];
          ReadRow& r = result.rows[k];
          r.readable = readers[worker].read(file, job.batch.row_text(raw), raw, row);
          r.line = row.line;
          r.has_id = row.has_id;
          r.id = std::move(row.id);
          r.error = std::move(row.error);
        }
        result.batch = std::move(job.batch);
      },
      [&](ReadResult& result) {
        if (failed) return false;
        std::string messages;
        for (std::size_t k = 0; k < result.rows.size(); ++k) {
          const ReadRow& row = result.rows[k];
          if (!row.readable) {
            ++report.other_unreadable;
            messages += row_message(file.name, row.line, row.error);
          }
          if (!row.has_id || row.id.empty()) {
            if (row.readable)
              messages += row_message(file.name, row.line, "no " + key + " to pair the row by");
            ++keyed.no_key_other;
            ++report.not_compared;
            continue;
          }
          const std::uint64_t hash = KeyIndex::hash_of(row.id);
          std::size_t first = KeyIndex::kNone;
          const RawRow& raw = result.batch.rows[k];
          if (!earlier.find(row.id, first, error) ||
              (first == KeyIndex::kNone &&
               !index.add(hash, result.batch.row_text(raw), raw.start, row.line,
                          result.first_row + k, row.readable, error))) {
            failed = true;
            break;
          }
          if (first == KeyIndex::kNone) continue;
          messages += row_message(file.name, row.line,
                                  key + " " + key_text(row.id) + " is also on line " +
                                      std::to_string(index.entry(first).line) +
                                      "; this row is not compared");
          ++keyed.repeated_other;
          ++report.not_compared;
        }
        if (!messages.empty()) to_stderr(messages);
        return !failed;
      });
  outcome.other_rows = submit_batches(*other.framer, pool);
  pool.finish();
  return !failed;
}

struct Paired {
  std::size_t index = 0;  // into the key index
  std::uint64_t line = 0;
  std::string id;
};

struct PairResult {
  CompareReport report;
  std::string messages;
  std::vector<Paired> paired;  // each row that found its key
  std::uint64_t only_in_claims = 0;
  std::uint64_t no_key = 0;
  std::vector<UnpairedRow> claims_only;  // the first `show`
  std::uint64_t rows = 0;
  std::uint64_t bytes_done = 0;
  std::string error;  // a row of the other file that could not be read again
};

// Reads the rows of a job and compares each with the row of its key; one
// per worker thread.
class KeyedComparer {
 public:
  KeyedComparer(const InputFile& streamed, const InputFile& other, const KeyIndex& index,
                RowComparer& comparer, const Pairing& pairing)
      : streamed_(streamed),
        other_(other, index),
        index_(index),
        comparer_(comparer),
        pairing_(pairing) {}

  void run(const BatchJob& job, PairResult& result) {
    result.rows = job.batch.rows.size();
    result.bytes_done = job.batch.bytes_read;
    const std::string& key = *pairing_.key;
    for (std::size_t k = 0; k < job.batch.rows.size(); ++k) {
      const RawRow& raw = job.batch.rows[k];
      const bool readable = comparer_.read(streamed_, job.batch.row_text(raw), raw);
      const RowSide side = comparer_.side();
      if (!readable) {
        ++result.report.claims_unreadable;
        result.messages += row_message(streamed_.name, side.line, comparer_.error());
      }
      if (!side.has_id || side.id.empty()) {
        if (readable)
          result.messages +=
              row_message(streamed_.name, side.line, "no " + key + " to pair the row by");
        ++result.no_key;
        ++result.report.not_compared;
        continue;
      }
      std::size_t index = KeyIndex::kNone;
      if (!other_.find(side.id, index, result.error)) return;
      if (index == KeyIndex::kNone) {
        if (!readable) {
          ++result.report.not_compared;
          continue;
        }
        ++result.only_in_claims;
        if (result.claims_only.size() < pairing_.show)
          result.claims_only.push_back({job.first_row + k, side.line, std::string(side.id)});
        continue;
      }
      result.paired.push_back({index, side.line, std::string(side.id)});
      if (!readable || !index_.entry(index).readable()) {
        ++result.report.not_compared;
        continue;
      }
      comparer_.compare(job.first_row + k, other_.row(), result.report);
    }
  }

 private:
  const InputFile& streamed_;
  IndexedRows other_;
  const KeyIndex& index_;
  RowComparer& comparer_;
  const Pairing& pairing_;
};

}  // namespace

bool pair_by_key(OpenInput& streamed, OpenInput& other, Pairing& pairing, CompareOutcome& outcome,
                 std::string& error) {
  outcome.keyed.emplace();
  KeyedPairing& keyed = *outcome.keyed;
  keyed.key = *pairing.key;
  const std::size_t threads = pairing.comparers.size();

  // The other file first, whole: a row's partner may be anywhere in it.
  KeyIndex index(*other.source);
  if (!read_other(other, threads, keyed.key, index, outcome, error)) return false;

  std::vector<std::unique_ptr<KeyedComparer>> comparers;
  for (std::size_t i = 0; i < threads; ++i)
    comparers.push_back(std::make_unique<KeyedComparer>(*streamed.file, *other.file, index,
                                                        *pairing.comparers[i], pairing));
  std::uint64_t rows_done = 0;
  Progress progress(!pairing.quiet && ::isatty(STDERR_FILENO), streamed.source->size());
  const InputFile& file = *streamed.file;
  OrderedPool<BatchJob, PairResult> pool(
      threads,
      [&](std::size_t worker, BatchJob& job, PairResult& result) {
        comparers[worker]->run(job, result);
      },
      [&](PairResult& result) {
        if (!result.error.empty()) {
          error = std::move(result.error);
          return false;
        }
        // In input order: the first row of a key is its partner's; a later
        // row with the same key was compared with the same row, and is
        // reported.
        for (const Paired& p : result.paired) {
          KeyIndex::Entry& e = index.entry(p.index);
          if (!e.paired()) {
            e.pair_with(p.line);
            continue;
          }
          ++keyed.repeated_claims;
          result.messages +=
              row_message(file.name, p.line,
                          keyed.key + " " + key_text(p.id) + " is also on line " +
                              std::to_string(e.paired_line()) + "; compared with the same row of " +
                              outcome.other_name);
        }
        if (!result.messages.empty()) {
          progress.clear();
          to_stderr(result.messages);
        }
        outcome.report.add(std::move(result.report), pairing.show);
        keyed.only_in_claims += result.only_in_claims;
        keyed.no_key_claims += result.no_key;
        for (UnpairedRow& r : result.claims_only) {
          if (keyed.claims_only_shown.size() >= pairing.show) break;
          keyed.claims_only_shown.push_back(std::move(r));
        }
        rows_done += result.rows;
        progress.update(rows_done, result.bytes_done);
        return true;
      });
  outcome.claims_rows = submit_batches(*streamed.framer, pool);
  pool.finish();
  progress.clear();
  if (!error.empty()) return false;

  IndexedRows rows(*other.file, index);
  for (std::size_t i = 0; i < index.size(); ++i) {
    const KeyIndex::Entry& e = index.entry(i);
    if (e.paired()) continue;
    ++keyed.only_in_other;
    if (keyed.other_only_shown.size() >= pairing.show) continue;
    if (!rows.read(i, error)) return false;
    keyed.other_only_shown.push_back({e.row(), e.line, rows.row().id});
  }
  // Rows read again from a file that changed since may be other rows.
  error = other.source->changed_since_open();
  return error.empty();
}

}  // namespace kvpay::cli
