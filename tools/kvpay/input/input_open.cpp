#include "input/input_open.h"

#include "input/records_input.h"

namespace kvpay::cli {
namespace {

// A first line of the length of a records line without a delimiter is a
// records line: no CSV header of claim columns is that.
Format csv_or_records(InputSource& source, std::string& error, std::size_t look, char delimiter) {
  // Only as many bytes as the first line needs: more may not have come yet.
  for (bool at_end = false;;) {
    std::string_view head = source.peeked();
    const std::size_t line_end = head.find('\n');
    if (line_end != std::string_view::npos || at_end || head.size() >= look) {
      std::string_view line = head.substr(0, line_end);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      return line.size() == kClaimLineSize && line.find(delimiter) == std::string_view::npos
                 ? Format::records
                 : Format::csv;
    }
    const std::size_t want = head.size() + 1;
    at_end = source.peek(want, error).size() < want;
  }
}

Format sniff(InputSource& source, std::string& error, char delimiter) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  constexpr std::size_t kLook = 4096;
  // Read only as far as the first byte that decides: a terminal gives a line
  // at a time, and a wait for more would need more lines or a second end.
  for (std::size_t want = 1;;) {
    const bool short_of = source.peek(want, error).size() < want;  // at the end
    std::string_view head = source.peeked();
    const bool more = !short_of && head.size() < kLook;
    if (head.size() < kBom.size() && kBom.substr(0, head.size()) == head && more) {
      want = head.size() + 1;  // perhaps a byte order mark, not yet whole
      continue;
    }
    if (head.substr(0, kBom.size()) == kBom) head.remove_prefix(kBom.size());
    const auto first = head.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos)
      return head[first] == '{' ? Format::jsonl : csv_or_records(source, error, kLook, delimiter);
    if (!more)
      return csv_or_records(source, error, kLook, delimiter);  // the end, or nothing but blanks
    want = source.peeked().size() + 1;
  }
}

}  // namespace

bool open_input(const std::string& path, std::optional<Format> format, OpenInput& out,
                std::string& error, const ColumnSet& columns, char delimiter,
                const RecordsCoding& coding) {
  out = OpenInput{};
  std::unique_ptr<InputSource> source = InputSource::open(path, error);
  if (!source) return false;
  Format chosen = Format::csv;
  if (format)
    chosen = *format;
  else if (!coding.plain())
    chosen = format_from_path(path).value_or(Format::records);
  else if (path == "-")
    chosen = sniff(*source, error, delimiter);
  else if (auto by_name = format_from_path(path))
    chosen = *by_name;
  else {
    error = source->name() + ": cannot tell the format from the name; use --input-format";
    return false;
  }
  if (!error.empty()) return false;
  return open_input(std::move(source), chosen, out, error, columns, delimiter, coding);
}

bool open_input(std::unique_ptr<InputSource> source, Format format, OpenInput& out,
                std::string& error, const ColumnSet& columns, char delimiter,
                const RecordsCoding& coding) {
  out = OpenInput{};
  if (format != Format::records && !coding.plain()) {
    error = source->name() + ": --framing and --encoding are for records; this input is " +
            (format == Format::csv ? "CSV" : "JSON Lines");
    return false;
  }
  out.source = std::move(source);
  auto file = std::make_shared<InputFile>();
  file->name = out.source->name();
  file->columns = CsvColumns(columns, delimiter);
  file->format = format;
  file->coding = coding;
  const bool text = file->format != Format::records;
  const RowFramer::Framing framing = file->format == Format::csv ? RowFramer::Framing::csv
                                     : coding.framing == RecordFraming::fixed
                                         ? RowFramer::Framing::fixed
                                         : RowFramer::Framing::lines;
  // The rows hold claims, or (compare's other file) results.
  const std::size_t record_bytes = file->columns.reads_claims() ? kClaimLineSize : kResultLineSize;
  out.framer = std::make_unique<RowFramer>(*out.source, framing, text, kMaxRowBytes, text,
                                           delimiter, record_bytes);

  if (file->format == Format::csv) {
    RowBatch header;
    if (!out.framer->next_row(header)) {
      error = file->name + ": " +
              (out.framer->error().empty() ? "empty: no CSV header row" : out.framer->error());
      return false;
    }
    const RawRow& row = header.rows.front();
    std::string problem = row.problem == RawRow::Problem::none
                              ? file->columns.read_header(header.row_text(row))
                              : std::string("header: row too long or quote left open");
    if (!problem.empty()) {
      error = file->name + ":" + std::to_string(row.line) + ": " + problem;
      return false;
    }
    file->header = header.row_text(row);
  }
  out.file = std::move(file);
  return true;
}

}  // namespace kvpay::cli
