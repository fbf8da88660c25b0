// Claim rows in CSV: a header row names the columns, in any order; columns
// may be missing (their fields stay blank) but not unknown or repeated.
// Rows of other columns are read the same way, given their ColumnSet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/layout_view.h"
#include "common/pricing.h"
#include "input/convert.h"
#include "input/input_row.h"

namespace kvpay::cli {

class CsvColumns {
 public:
  // delimiter: the byte between fields.
  explicit CsvColumns(const ColumnSet& columns = claim_columns(), char delimiter = ',')
      : columns_(&columns), delimiter_(delimiter) {}

  // Reads the header row. Returns "" or a message naming every unknown,
  // unnamed or repeated column.
  std::string read_header(std::string_view header_row);

  // Fills row from one data row. fields is scratch storage kept by the
  // caller between rows. Returns "" or the problem.
  std::string to_row(std::string_view row_text, std::vector<std::string>& fields,
                     InputRow& row) const;

  // The columns of the set that the header read does not name, in the
  // set's order: their fields stay blank in every row.
  std::vector<std::string_view> missing() const;

  // True when the columns are those of a claim row, which to_records reads.
  bool reads_claims() const { return columns_ == &claim_columns(); }

  // For claim columns: one data row straight into records, with has_id and
  // id set as to_row sets them. The checks, their order and the messages are
  // those of to_row followed by to_records (convert.h), without a string per
  // value. fields is scratch storage kept by the caller between rows.
  // Returns "" or the problem.
  std::string to_records(std::string_view row_text, std::vector<std::string>& fields,
                         ClaimRecords& records, bool& has_id, std::string& id) const;

 private:
  // Cuts a data row into its fields: sets has_id and id from the id column
  // and calls value(position, text) for every other field, text a
  // std::string_view, or for a row with quotes the std::string of the
  // field, which value may take. Returns "" or the problem of the row's
  // form (its id, its quotes, its number of fields).
  template <class Value>
  std::string each_field(std::string_view row_text, std::vector<std::string>& fields, bool& has_id,
                         std::string& id, Value&& value) const;

  // to_records for a row without quotes or line feeds (padded_row_form,
  // csv.h) of n bytes at row, followed by at least kRowReadAhead readable
  // bytes; printable: its every byte is printable ASCII. Sets problem to ""
  // or the row's problem and returns true; returns false for a row of
  // another number of fields than the header's, leaving it to the other way
  // (having placed some of its values).
  bool plain_to_records(const char* row, std::size_t n, bool printable, ClaimRecords& records,
                        bool& has_id, std::string& id, std::string& problem) const;

  // The longest row that to_records copies to read it by plain_to_records.
  static constexpr std::size_t kPaddedRowBytes = 1024;
  static constexpr int kId = -1;
  static constexpr int kUnknown = -2;
  const ColumnSet* columns_;
  char delimiter_;
  std::vector<int> slots_;  // per position: index into the columns, or kId
  static constexpr std::size_t kNoId = ~std::size_t{0};
  std::size_t id_at_ = kNoId;  // the position of the id column
  // For claim columns, per position: the placer of its field, or null (id).
  std::vector<const FieldPlacer*> placers_;
  // For claim columns, per position: how plain_to_records places its value,
  // settled with the header so that a row's loop reads one small entry per
  // field.
  struct PlainColumn {
    // skip: not placed; id: the row's identifier; other: a field that the
    // quick placing never takes, placed by its placer's put.
    enum class Kind : std::uint8_t { skip, id, codes, digits, date, text, other };
    Kind kind;
    // codes: the entries' width and their number; digits: the field's width
    // and decimals; text: plain_text_limit.
    std::uint32_t a, b;
    // The field's place: placer->dest as offset bytes into bases[base].
    std::uint32_t offset;
    std::uint8_t base;
    const FieldPlacer* placer;  // null for skip and id
  };
  std::vector<PlainColumn> plain_;
  static PlainColumn plain_column(const FieldPlacer* placer, bool is_id);
};

}  // namespace kvpay::cli
