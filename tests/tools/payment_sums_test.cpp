// The sums of every payment column by return code: each field's exact value
// added to its code, whether a row's fields are all digits (added digit by
// digit) or some are blank (added field by field), and the same after the
// tallies of batches are added together.
#include "output/payment_sums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/return_codes.h"

namespace kvpay::cli::test {
namespace {

// A call with this return code whose payment field f holds value_of(f, row)
// in digits, or blanks where value_of gives -1.
template <class ValueOf>
CallRecords call_with(const char* code, int row, ValueOf value_of) {
  CallRecords call;
  call.result.fill(' ');
  call.payment.fill(' ');
  std::memcpy(call.result.data(), code, 2);
  for (const kvpay_field* f : payment_fields()) {
    const std::int64_t v = value_of(*f, row);
    if (v < 0) continue;
    std::string digits = std::to_string(v);
    digits.insert(0, static_cast<std::size_t>(f->width) - digits.size(), '0');
    std::memcpy(call.payment.data() + f->offset, digits.data(), digits.size());
  }
  return call;
}

// The largest value of f's width, then others row by row; blanks in every
// third row's fields of an odd offset.
std::int64_t value_of(const kvpay_field& f, int row) {
  if (row % 3 == 2 && f.offset % 2 == 1) return -1;
  std::int64_t most = 1;
  for (int i = 0; i < f.width; ++i) most *= 10;
  return row == 0 ? most - 1 : (row * 7919 + f.offset * 104729) % most;
}

TEST(PaymentTally, SumsEveryPaymentFieldExactlyByCode) {
  const std::vector<const kvpay_field*>& fields = payment_fields();
  ASSERT_FALSE(fields.empty());
  const char* const codes[] = {"00", "02", "54", "0x"};
  constexpr int kRows = 400;             // more rows of a code than its last digits keep apart
  std::vector<PaymentTally> batches(4);  // rows added to one batch in turn
  PaymentTally whole;
  std::vector<std::vector<__int128>> want(PaymentTally::kOtherCode + 1,
                                          std::vector<__int128>(fields.size(), 0));
  for (int row = 0; row < kRows; ++row) {
    const char* code = codes[row % 4];
    const CallRecords call = call_with(code, row, value_of);
    batches[static_cast<std::size_t>(row) % batches.size()].add_priced(call);
    whole.add_priced(call);
    const int index = code_index(code);
    const std::size_t place =
        index < 0 ? PaymentTally::kOtherCode : static_cast<std::size_t>(index);
    for (std::size_t f = 0; f < fields.size(); ++f)
      if (const std::int64_t v = value_of(*fields[f], row); v >= 0) want[place][f] += v;
  }
  whole.count_error();
  PaymentTally added;
  for (const PaymentTally& batch : batches) added.add(batch);
  for (const PaymentTally* tally : {&whole, &added}) {
    for (std::size_t place = 0; place < want.size(); ++place)
      for (std::size_t f = 0; f < fields.size(); ++f)
        EXPECT_TRUE(tally->sum(place, f) == want[place][f]) << fields[f]->column << " " << place;
    EXPECT_EQ(tally->count(0), static_cast<std::uint64_t>(kRows / 4));
    EXPECT_EQ(tally->count(PaymentTally::kOtherCode), static_cast<std::uint64_t>(kRows / 4));
  }
  EXPECT_EQ(whole.counts().rows, static_cast<std::uint64_t>(kRows + 1));
  EXPECT_EQ(whole.counts().errors, 1u);
}

}  // namespace
}  // namespace kvpay::cli::test
