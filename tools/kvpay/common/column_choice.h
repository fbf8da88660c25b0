// The columns of a priced row that a run chooses: the output columns and
// their order (price --columns), and input columns copied into each row
// beside them (price --keep), with the values those carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvpay::cli {

// One column of an output row.
struct OutputColumn {
  enum class Kind : std::uint8_t { id, return_code, outcome, error, field, kept };
  Kind kind = Kind::id;
  std::size_t index = 0;  // field: into layout().outputs; kept: into the kept columns
  bool operator==(const OutputColumn&) const = default;
};

// The value of a kept input column in one row, as the input wrote it.
struct KeptValue {
  enum class Kind : std::uint8_t {
    absent,  // not in the row: a missing column, JSON null, a row not cut into fields
    text,    // a CSV field, a JSON string, the bytes of a records field
    number,  // a JSON number, as written
  };
  Kind kind = Kind::absent;
  std::string text;
};

// The columns a priced row has without a choice: id, return_code, outcome,
// error, then every field a call reports, in the order of layout().outputs.
std::vector<OutputColumn> default_columns();

// The name of a column in an output row; kept_names names the kept columns.
std::string column_name(const OutputColumn& column, const std::vector<std::string>& kept_names);

// Reads --columns: names of columns that default_columns() has, separated by
// commas, each at most once. Returns "" or the problem, naming every column
// that is unknown or repeated.
std::string choose_columns(std::string_view list, std::vector<OutputColumn>& columns);

// Reads --keep: names of claim columns separated by commas, each at most
// once, or "all" for every claim column in the order of layout().inputs.
// Sets inputs to their indexes into layout().inputs. Returns "" or the
// problem, naming every column that is unknown or repeated.
std::string choose_kept(std::string_view list, std::vector<std::size_t>& inputs);

// columns with `kept` kept columns placed right after id, or first when id is
// not among them.
std::vector<OutputColumn> with_kept(std::vector<OutputColumn> columns, std::size_t kept);

// The name of a kept column in an output row: its claim column's name, or
// for a name that an output column has too (area_index, region_factor,
// blend_indicator) "input_" and the name, so that no row names a column twice.
std::string kept_column_name(std::size_t input);

}  // namespace kvpay::cli
