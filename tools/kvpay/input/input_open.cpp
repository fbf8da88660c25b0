#include "input/input_open.h"

namespace kvpay::cli {
namespace {

Format sniff(InputSource& source, std::string& error) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  constexpr std::size_t kLook = 4096;
  std::string_view head = source.peek(kLook, error);
  if (head.substr(0, kBom.size()) == kBom) head.remove_prefix(kBom.size());
  const auto first = head.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && head[first] == '{' ? Format::jsonl : Format::csv;
}

}  // namespace

bool open_input(const std::string& path, std::optional<Format> format, OpenInput& out,
                std::string& error, const ColumnSet& columns) {
  out = OpenInput{};
  std::unique_ptr<InputSource> source = InputSource::open(path, error);
  if (!source) return false;
  Format chosen = Format::csv;
  if (format)
    chosen = *format;
  else if (path == "-")
    chosen = sniff(*source, error);
  else if (auto by_name = format_from_path(path))
    chosen = *by_name;
  else {
    error = source->name() + ": cannot tell the format from the name; use --input-format";
    return false;
  }
  if (!error.empty()) return false;
  return open_source(std::move(source), chosen, out, error, columns);
}

bool open_source(std::unique_ptr<InputSource> source, Format format, OpenInput& out,
                 std::string& error, const ColumnSet& columns) {
  out = OpenInput{};
  out.source = std::move(source);
  auto file = std::make_shared<InputFile>();
  file->name = out.source->name();
  file->columns = CsvColumns(columns);
  file->format = format;
  const bool text = file->format != Format::records;
  out.framer = std::make_unique<RowFramer>(
      *out.source, file->format == Format::csv ? RowFramer::Framing::csv : RowFramer::Framing::lines,
      text, kMaxRowBytes);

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
  }
  out.file = std::move(file);
  return true;
}

}  // namespace kvpay::cli
