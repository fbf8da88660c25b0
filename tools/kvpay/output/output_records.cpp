// Records output: per claim row, the ResultRecord and PaymentRecord bytes as
// the call left them, then LF. A row that could not be read never reached
// the routine; its line is all blanks, so that its ReturnCode is blank.
#include "output/output.h"

namespace kvpay::cli {
namespace {

class RecordsWriter final : public RowWriter {
 public:
  void begin(std::string&) const override {}

  void row(std::string& out, const OutputRow& row) const override {
    if (row.call == nullptr) {
      out.append(KVPAY_RESULT_RECORD_SIZE + KVPAY_PAYMENT_RECORD_SIZE, ' ');
    } else {
      out.append(row.call->result.data(), row.call->result.size());
      out.append(row.call->payment.data(), row.call->payment.size());
    }
    out += '\n';
  }

  CallPlace priced_row_in_place(std::string& out) const override {
    constexpr std::size_t kRecords = KVPAY_RESULT_RECORD_SIZE + KVPAY_PAYMENT_RECORD_SIZE;
    const std::size_t at = out.size();
    out.append(kRecords + 1, ' ');
    out[at + kRecords] = '\n';
    char* const result = out.data() + at;
    return {result, result + KVPAY_RESULT_RECORD_SIZE};
  }
};

}  // namespace

std::unique_ptr<RowWriter> make_records_writer() { return std::make_unique<RecordsWriter>(); }

}  // namespace kvpay::cli
