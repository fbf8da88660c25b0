// Changes to a claim given on the command line (--set COLUMN=VALUE), for
// what-if questions: each value is placed into its field by the same rules,
// and with the same errors, as a value of an input row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "input/claim_reader.h"

namespace kvpay::cli {

struct ClaimChange {
  std::string column;  // a claim column, or id
  std::string value;   // as given; empty leaves the field blank
};

// "'agee' is no claim column (did you mean 'age'?); the columns are id,
// ..." for a column that neither a claim column nor id names; else "".
std::string unknown_column(std::string_view column);

// Reads "COLUMN=VALUE". Returns "" or the problem: no '=', or a column that
// is no claim column.
std::string parse_change(std::string_view text, ClaimChange& change);

// Makes the changes to row, in order: the field blanked, then the value
// placed as a CSV value of that column would be. Returns "" or
// "COLUMN: reason" for the first value its field cannot hold.
std::string apply_changes(const std::vector<ClaimChange>& changes, ClaimRow& row);

// Reads a row of file as ClaimReader does, with the changes made to its
// values before they are checked: a change can mend a value that the row
// has wrong, and the row's other values are checked as ever. Returns false,
// with row.error set, when the row cannot be read even so.
bool read_changed_row(const InputFile& file, std::string_view text, const RawRow& raw,
                      const std::vector<ClaimChange>& changes, ClaimRow& row);

// Checks the changes before any input is read: no column set twice, and
// every value one its field can hold. Returns "" or the problem.
std::string check_changes(const std::vector<ClaimChange>& changes);

// Changes placed once into the bytes of their fields, each field blanked and
// its value placed as apply_changes places it, so that making them to a row
// copies those bytes over the row's.
class PlacedChanges {
 public:
  // changes: checked before, by check_changes.
  explicit PlacedChanges(std::vector<ClaimChange> changes);
  const std::vector<ClaimChange>& changes() const { return changes_; }
  bool empty() const { return changes_.empty(); }
  // apply_changes(changes(), row), which can no longer fail.
  void apply(ClaimRow& row) const;

 private:
  struct Placed {
    int record;  // a kvpay_record_id
    std::size_t offset;
    std::string bytes;
  };
  std::vector<ClaimChange> changes_;
  std::vector<Placed> placed_;
  bool sets_id_ = false;
  std::string id_;
};

// A row read once and given changed by each of several lists of changes, as
// read_changed_row would give it for each: a row that can be read as it is
// is copied and changed (each field's value is placed apart from the others,
// so the change of one leaves the rest as read); one that cannot is read
// again for each list, with its changes made before the values are checked.
// Keeps parsing state; use one per thread.
class ChangedRows {
 public:
  // Reads the row; text and raw must outlive the calls of changed() for it.
  void read(const InputFile& file, std::string_view text, const RawRow& raw);
  // Sets row to the row read last with changes made: the row as read when
  // there are none, else a copy changed (valid until the next call).
  // Returns false, with row->error set, when it cannot be read even so.
  bool changed(const PlacedChanges& changes, const ClaimRow*& row);

 private:
  const InputFile* file_ = nullptr;
  std::string_view text_;
  const RawRow* raw_ = nullptr;
  ClaimReader reader_;
  ClaimRow read_;
  ClaimRow changed_;
  bool readable_ = false;
};

// "age=70, day_count=12"
std::string changes_text(const std::vector<ClaimChange>& changes);

}  // namespace kvpay::cli
