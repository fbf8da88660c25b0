// The rate set-up: the standard rates and shares of the calculation, the
// region factor, and the figures cleared before the steps that set them.
#pragma once

#include <array>
#include <cstring>

#include "decimal/read.h"
#include "records/call.h"
#include "steps/trace.h"

namespace kvpay::detail {

// Constants as stored, digits with the implied decimals of their fields.
inline constexpr std::string_view kStandardDayRate = "0059509";        // 595.09
inline constexpr std::string_view kStandardTreatmentRate = "0025620";  // 256.20
inline constexpr std::string_view kOutlierFixedAmount = "000620000";   // 6200.00
inline constexpr std::string_view kIndexShare = "075665";              // 0.75665
inline constexpr std::string_view kRegionShare = "024335";             // 0.24335
inline constexpr std::string_view kReportedConstant = "082540";        // reported only
inline constexpr std::string_view kNeutralRegionFactor = "1000";       // 1.000

// A constant's value in units of its field's last decimal.
constexpr std::int64_t units_of(std::string_view constant) {
  return read(constant.data(), static_cast<int>(constant.size()));
}

// The constants the calculation computes with, each bounded by its digits.
inline constexpr auto kStandardDayRateValue =
    kConstant<units_of(kStandardDayRate), payment::standard_day_rate.decimals>;
inline constexpr auto kStandardTreatmentRateValue =
    kConstant<units_of(kStandardTreatmentRate), payment::standard_treatment_rate.decimals>;
inline constexpr auto kOutlierFixedAmountValue =
    kConstant<units_of(kOutlierFixedAmount), payment::outlier_fixed_amount.decimals>;
inline constexpr auto kIndexShareValue =
    kConstant<units_of(kIndexShare), result::index_share.decimals>;
inline constexpr auto kRegionShareValue =
    kConstant<units_of(kRegionShare), result::region_share.decimals>;

// True when the provider's region code makes the calculation take its own
// region factor.
inline bool uses_provider_region_factor(const Call& c) {
  return c.equals(provider::region_code, "02") || c.equals(provider::region_code, "12");
}

// The region factor the calculation uses: the provider's, or 1.000.
inline FieldValue<provider::region_factor> region_factor(const Call& c) {
  return uses_provider_region_factor(c)
             ? c.value<provider::region_factor>()
             : FieldValue<provider::region_factor>{units_of(kNeutralRegionFactor)};
}

// PaymentRecord as a calculated call begins to write it: the constants in
// their fields, '0' digits everywhere else.
struct PaymentConstant {
  const Field* field;
  std::string_view digits;
};
inline constexpr std::array<PaymentConstant, 3> kPaymentConstants = {{
    {&payment::standard_day_rate, kStandardDayRate},
    {&payment::standard_treatment_rate, kStandardTreatmentRate},
    {&payment::outlier_fixed_amount, kOutlierFixedAmount},
}};
inline constexpr auto kBlankPayment = [] {
  std::array<char, kRecordSize[static_cast<int>(Record::payment)]> record{};
  for (char& b : record) b = '0';
  for (const PaymentConstant& k : kPaymentConstants)
    for (int i = 0; i < k.field->width; ++i) record[k.field->offset + i] = k.digits[i];
  return record;
}();

// Every digit field of PaymentRecord is a constant or a figure, so the
// blank record and the figures make up the whole record.
consteval bool constants_and_figures_cover_the_payment_record() {
  int digits = 0, covered = static_cast<int>(kPaymentConstants.size());
  for (const Field& f : kFields)
    if (f.record == Record::payment) digits += f.kind == Kind::digits;
  for (const Field* f : kFigureFields) covered += f->record == Record::payment;
  for (const PaymentConstant& k : kPaymentConstants)
    if (static_cast<int>(k.digits.size()) != k.field->width) return false;
  return digits == covered;
}
static_assert(constants_and_figures_cover_the_payment_record());

// The byte after every figure of PaymentRecord is '0' in the blank record,
// as Call::write_figures requires.
consteval bool blank_zero_after_every_payment_figure() {
  for (const Field* f : kFigureFields)
    if (f->record == Record::payment &&
        (f->end() >= static_cast<int>(kBlankPayment.size()) || kBlankPayment[f->end()] != '0'))
      return false;
  return true;
}
static_assert(blank_zero_after_every_payment_figure());

// Sets every figure to zero, and the shares, the reported constant and the
// region factor into ResultRecord.
template <class Trace>
void rate_setup(Call& c, Trace& trace) {
  c.clear_figures();
  c.put(result::index_share, kIndexShare);
  c.put(result::region_share, kRegionShare);
  c.put(result::reported_constant, kReportedConstant);
  if constexpr (Trace::enabled)
    trace.step(step_name::rate_constants, "",
               {figure(payment::standard_day_rate, kStandardDayRateValue.units),
                figure(payment::standard_treatment_rate, kStandardTreatmentRateValue.units),
                figure(payment::outlier_fixed_amount, kOutlierFixedAmountValue.units),
                figure(result::index_share, kIndexShareValue.units),
                figure(result::region_share, kRegionShareValue.units)});

  const bool own = uses_provider_region_factor(c);
  if (own)
    c.put(result::region_factor, c.text(provider::region_factor));
  else
    c.put(result::region_factor, kNeutralRegionFactor);
  if constexpr (Trace::enabled)
    trace.step(step_name::region_factor,
               own ? "region code 02 or 12: the provider's region factor" : "neutral region factor",
               {field_text(c, provider::region_code),
                figure(result::region_factor, region_factor(c).units)});
}

}  // namespace kvpay::detail
