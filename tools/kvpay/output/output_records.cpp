// Records output: per claim row, the ResultRecord and PaymentRecord bytes as
// the call left them, then LF (no LF for fixed framing), converted to the
// encoding asked for. A row that could not be read never reached the
// routine; its records are all blanks, so that its ReturnCode is blank.
#include "output/output.h"

namespace kvpay::cli {
namespace {

constexpr std::size_t kRecords = KVPAY_RESULT_RECORD_SIZE + KVPAY_PAYMENT_RECORD_SIZE;

class RecordsWriter final : public RowWriter {
 public:
  explicit RecordsWriter(const RecordsCoding& coding)
      : encoding_(coding.encoding), lines_(coding.framing == RecordFraming::lines) {}

  void begin(std::string&) const override {}

  void row(std::string& out, const OutputRow& row) const override {
    const std::size_t at = out.size();
    if (row.call == nullptr) {
      out.append(kRecords, ' ');
    } else {
      out.append(row.call->result.data(), row.call->result.size());
      out.append(row.call->payment.data(), row.call->payment.size());
    }
    records_from_ascii(encoding_, kResultLineRecords, out.data() + at);
    if (lines_) out += '\n';
  }

  CallPlace priced_row_in_place(std::string& out) const override {
    // Records to convert are priced apart and written by row().
    if (encoding_ != Encoding::ascii) return {nullptr, nullptr};
    const std::size_t at = out.size();
    out.append(kRecords, ' ');
    if (lines_) out += '\n';
    char* const result = out.data() + at;
    return {result, result + KVPAY_RESULT_RECORD_SIZE};
  }

 private:
  Encoding encoding_;
  bool lines_;
};

}  // namespace

std::unique_ptr<RowWriter> make_records_writer(const RecordsCoding& coding) {
  return std::make_unique<RecordsWriter>(coding);
}

}  // namespace kvpay::cli
