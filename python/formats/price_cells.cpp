// kvpay_formats_price_cells: claims given as columns of values placed into
// records by the tool's placers and priced on all cores, each row's priced
// line written at its own place, so that no text of the whole is made and
// no row waits for another; the caller's reader gives each chunk's values
// on the thread that prices them.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/layout_view.h"
#include "common/messages.h"
#include "common/pricing.h"
#include "formats/abi_support.h"
#include "formats/kvpay_formats.h"
#include "input/convert.h"
#include "pipeline/ordered_pool.h"

namespace kvpay::cli {
namespace {

constexpr std::size_t kChunkRows = 2048;  // rows a worker takes at once

struct CellRows {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// What a chunk of rows gives: the messages of its rows that could not be
// read ("ROW\tMESSAGE\0" each), or that its values could not be had.
struct ChunkErrors {
  std::string text;
  bool unread_values = false;
};

// The placer of each column, null for the id; "" or why the names cannot
// be used.
std::string column_placers(const char* const* names, std::size_t columns,
                           std::vector<const FieldPlacer*>& placers) {
  const ColumnSet& known = claim_columns();
  const std::vector<FieldPlacer>& all = input_placers();
  std::vector<bool> seen(known.size() + 1, false);  // the last: the id
  for (std::size_t c = 0; c < columns; ++c) {
    if (names[c] == nullptr) return "a column without a name";
    const std::string_view name(names[c]);
    const int index = name == kIdColumn ? static_cast<int>(known.size()) : known.index(name);
    if (index < 0) return "unknown column: " + quoted(name);
    if (seen[static_cast<std::size_t>(index)]) return "column " + quoted(name) + " appears twice";
    seen[static_cast<std::size_t>(index)] = true;
    placers.push_back(name == kIdColumn ? nullptr : &all[static_cast<std::size_t>(index)]);
  }
  return {};
}

struct CellSource {
  kvpay_formats_cell_reader read;
  void* context;
};

// Prices rows [job.begin, job.end): each row's values placed, as a CSV
// row's are, the first problem in column order reported. cells: room for
// the chunk's values, column after column.
void price_rows(const std::vector<const FieldPlacer*>& placers, const CellSource& source,
                const CellRows& job, std::vector<kvpay_formats_cell>& cells, char* priced,
                ChunkErrors& errors) {
  const std::size_t count = job.end - job.begin;
  cells.resize(placers.size() * count);
  for (std::size_t c = 0; c < placers.size(); ++c) {
    if (placers[c] == nullptr) continue;
    if (source.read(source.context, c, job.begin, job.end, cells.data() + c * count) != 0) {
      errors.unread_values = true;
      return;
    }
  }
  ClaimRecords records;
  FieldPlacer::Bases bases;
  FieldPlacer::bases_of(records, bases);
  for (std::size_t r = 0; r < count; ++r) {
    records.clear();
    FirstProblem problem;
    for (std::size_t c = 0; c < placers.size(); ++c) {
      const FieldPlacer* placer = placers[c];
      if (placer == nullptr) continue;
      const kvpay_formats_cell& cell = cells[c * count + r];
      if (cell.size == 0 || !problem.open(placer->input())) continue;
      problem.offer(placer->input(),
                    placer->put(std::string_view(cell.text, cell.size), placer->dest(bases)));
    }
    char* line = priced + (job.begin + r) * KVPAY_FORMATS_PRICED_LINE_SIZE;
    std::memset(line, ' ', KVPAY_FORMATS_PRICED_LINE_SIZE - 1);
    line[KVPAY_FORMATS_PRICED_LINE_SIZE - 1] = '\n';
    if (std::string message = problem.message(); !message.empty()) {
      ((errors.text += std::to_string(job.begin + r)) += '\t') += message;
      errors.text += '\0';
      continue;
    }
    price_into_blank(records.view(), {line, line + KVPAY_RESULT_RECORD_SIZE});
  }
}

int price_cells(const char* const* names, std::size_t columns, std::size_t rows,
                const CellSource& source, std::size_t jobs, char* priced, char** errors,
                std::size_t* errors_size) {
  std::vector<const FieldPlacer*> placers;
  if (std::string problem = column_placers(names, columns, placers); !problem.empty())
    return hand_over(2, problem, errors, errors_size);
  const std::size_t threads = worker_count(jobs);
  std::vector<std::vector<kvpay_formats_cell>> cells(threads);
  std::string unread;
  bool unread_values = false;
  OrderedPool<CellRows, ChunkErrors> pool(
      threads,
      [&](std::size_t worker, CellRows& job, ChunkErrors& result) {
        price_rows(placers, source, job, cells[worker], priced, result);
      },
      [&](ChunkErrors& result) {
        unread += result.text;
        unread_values = unread_values || result.unread_values;
        return !unread_values;
      });
  for (std::size_t begin = 0; begin < rows; begin += kChunkRows)
    if (!pool.submit({begin, std::min(rows, begin + kChunkRows)})) break;
  pool.finish();
  if (unread_values) return 3;
  return hand_over(unread.empty() ? 0 : 1, unread, errors, errors_size);
}

}  // namespace
}  // namespace kvpay::cli

extern "C" int kvpay_formats_price_cells(const char* const* names, size_t columns, size_t rows,
                                         kvpay_formats_cell_reader read, void* context, size_t jobs,
                                         char* priced, char** errors, size_t* errors_size) {
  if ((names == nullptr && columns > 0) || read == nullptr || (priced == nullptr && rows > 0) ||
      errors == nullptr || errors_size == nullptr)
    return -1;
  *errors = nullptr;
  *errors_size = 0;
  try {
    return kvpay::cli::price_cells(names, columns, rows, {read, context}, jobs, priced, errors,
                                   errors_size);
  } catch (...) {
    return -2;  // std::bad_alloc: nothing else is thrown
  }
}
