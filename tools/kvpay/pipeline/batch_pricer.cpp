#include "pipeline/batch_pricer.h"

#include "output/output_fields.h"

namespace kvpay::cli {

bool start_result(const PriceJob& job, PriceResult& result) {
  result.bytes_done = job.bytes_done;
  result.messages = job.notice;
  result.read_whole = job.read_whole;
  result.unread.clear();
  result.unread_header.clear();
  result.row_ends.clear();
  return job.file != nullptr;
}

void BatchPricer::run(const PriceJob& job, PriceResult& result) {
  if (!start_result(job, result)) return;
  static const kvpay_field* const total_payment = kvpay_field_find("payment", "total_payment");
  const InputFile& file = *job.file;
  const RowBatch& batch = job.batch;
  // About 600 bytes of output per row in CSV and JSON Lines.
  result.output.reserve(batch.rows.size() * 640);
  for (const RawRow& raw : batch.rows) {
    ClaimView claim;
    const bool ok = reader_.read(file, batch.row_text(raw), raw, row_, claim);
    if (kept_) kept_->read(file, batch.row_text(raw), raw, kept_values_);
    // What the writer's row() is given.
    const auto output_row = [&] {
      OutputRow out;
      out.id = row_.has_id ? &row_.id : nullptr;
      if (kept_) out.kept = &kept_values_;
      return out;
    };
    if (ok) {
      // Priced straight into the output when its row is the records as they
      // are; else into call, for the writer to format.
      CallRecords call;
      const CallPlace in_place = writer_.priced_row_in_place(result.output);
      const bool priced_in_place = in_place.result != nullptr;
      const CallPlace place = priced_in_place ? in_place : call.place();
      if (priced_in_place)
        price_into_blank(claim, place);
      else
        price_into(claim, place);
      result.tally.add_priced(place.return_code(),
                              {place.record(total_payment->record_id) + total_payment->offset,
                               static_cast<std::size_t>(total_payment->width)});
      if (!priced_in_place) {
        OutputRow out = output_row();
        out.call = &call;
        writer_.row(result.output, out);
      }
    } else {
      result.tally.count_error();
      // A row too long to hold was not kept, so it cannot be given back:
      // its message says so, as the rows to mend are without it.
      const bool given_back = raw.problem != RawRow::Problem::too_long;
      append_row_message(
          result.messages, file.name, row_.line,
          keep_unread_ && !given_back ? row_.error + std::string(kNotGivenBack) : row_.error);
      OutputRow out = output_row();
      out.error = row_.error;
      writer_.row(result.output, out);
      if (keep_unread_ && given_back) {
        result.unread += batch.row_text(raw);
        result.unread += '\n';
        result.unread_header = file.header;
      }
    }
    result.row_ends.push_back(result.output.size());
  }
}

}  // namespace kvpay::cli
