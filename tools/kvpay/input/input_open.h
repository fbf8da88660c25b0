// Opening one input for reading claims: its format (given, or by extension,
// or for standard input by its first byte), its rows, and for CSV its header.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/formats.h"
#include "common/host_records.h"
#include "input/claim_reader.h"
#include "input/input_source.h"
#include "input/row_framer.h"

namespace kvpay::cli {

struct OpenInput {
  std::unique_ptr<InputSource> source;
  std::unique_ptr<RowFramer> framer;
  std::shared_ptr<InputFile> file;
};

// Opens path and reads the CSV header. Without a format, the format comes
// from the extension; for standard input ("-") it is JSON Lines when the
// first byte (after a byte order mark and white space) is '{', records when
// its first line is a records line (324 bytes, no comma), else CSV. Returns false and sets error
// ("NAME: reason", or "NAME:LINE: reason" for a bad header) when it cannot. The rows hold claims
// unless other columns are given. delimiter: the byte between CSV fields
// (and the byte a records line has none of).
// coding: how records are kept; any but plain lines of ASCII means records
// when no format is given, and is refused for another format.
bool open_input(const std::string& path, std::optional<Format> format, OpenInput& out,
                std::string& error, const ColumnSet& columns = claim_columns(),
                char delimiter = ',', const RecordsCoding& coding = {});

// The same for a source already open, in the given format: its rows, and
// for CSV its header. Errors are "NAME: reason" or "NAME:LINE: reason".
bool open_input(std::unique_ptr<InputSource> source, Format format, OpenInput& out,
                std::string& error, const ColumnSet& columns = claim_columns(),
                char delimiter = ',', const RecordsCoding& coding = {});

}  // namespace kvpay::cli
