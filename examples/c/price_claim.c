/*
 * A minimal C host for KVPAY042: fills the records of one claim, calls the
 * routine and prints the outcome and, for a calculated claim, every output
 * field. Fields are placed and read by name through the library's own
 * description of the records, so this program holds no offset.
 *
 * Exit status 0 when the claim was calculated, 1 when it was rejected, 2 when
 * the call could not be made.
 */
#include <stdio.h>
#include <string.h>

#include "kvpay/kvpay.h"

/* Copies value into the field, left-justified and padded with blanks. */
static int put(char *bytes, const char *record, const char *name, const char *value) {
  const kvpay_field *f = kvpay_field_find(record, name);
  size_t n = strlen(value);
  if (f == NULL || n > (size_t)f->width) {
    fprintf(stderr, "price_claim: cannot put \"%s\" into %s.%s\n", value, record, name);
    return 0;
  }
  memset(bytes + f->offset, ' ', (size_t)f->width);
  memcpy(bytes + f->offset, value, n);
  return 1;
}

/* Prints a digit field with its decimal point, e.g. "1.05", or a text field. */
static void print_field(const kvpay_field *f, const char *bytes) {
  const char *p = bytes + f->offset;
  int whole = f->width - f->decimals;
  if (f->kind == KVPAY_TEXT || f->kind == KVPAY_DATE || f->decimals == 0)
    printf("  %-26s %.*s\n", f->column, f->width, p);
  else
    printf("  %-26s %.*s.%.*s\n", f->column, whole, p, f->decimals, p + whole);
}

int main(void) {
  char claim[KVPAY_CLAIM_RECORD_SIZE], result[KVPAY_RESULT_RECORD_SIZE];
  char payment[KVPAY_PAYMENT_RECORD_SIZE], provider[KVPAY_PROVIDER_RECORD_SIZE];
  char wage_index[KVPAY_WAGE_INDEX_RECORD_SIZE];
  const kvpay_return_code *outcome;
  size_t i;
  int ok = 1;

  memset(claim, ' ', sizeof claim);
  memset(result, ' ', sizeof result);
  memset(payment, ' ', sizeof payment);
  memset(provider, ' ', sizeof provider);
  memset(wage_index, ' ', sizeof wage_index);

  /* A twelve-day stay of a 70-year-old: amounts with implied decimals. */
  ok &= put(claim, "claim", "claim_date", "20240301");
  ok &= put(claim, "claim", "status_code", "01");
  ok &= put(claim, "claim", "age", "070");
  ok &= put(claim, "claim", "group_code", "424");
  ok &= put(claim, "claim", "day_count", "00012");
  ok &= put(claim, "claim", "outlier_indicator", "N");
  ok &= put(claim, "claim", "treatment_count", "002");
  ok &= put(claim, "claim", "charges", "002000000");      /* 20000.00 */
  ok &= put(claim, "claim", "code_list", "2900   30789"); /* two 7-byte entries */
  ok &= put(provider, "provider", "effective_date", "20230101");
  ok &= put(provider, "provider", "region_code", "02");
  ok &= put(provider, "provider", "exclusion_indicator", "N");
  ok &= put(provider, "provider", "first_day_indicator", "Y");
  ok &= put(provider, "provider", "blend_indicator", "4");
  ok &= put(provider, "provider", "facility_rate", "0045000"); /* 450.00 */
  ok &= put(provider, "provider", "region_factor", "1050");    /* 1.050 */
  ok &= put(provider, "provider", "facility_ratio", "08500");  /* 0.8500 */
  ok &= put(provider, "provider", "cost_ratio", "0750");       /* 0.750 */
  ok &= put(wage_index, "wage_index", "effective_date", "20230701");
  ok &= put(wage_index, "wage_index", "area_index", "01023t"); /* -1.0234: 't' is -4 */
  if (!ok) return 2;

  /* The host asks for a calculation with "00" in ReturnCode. */
  result[0] = '0';
  result[1] = '0';
  if (KVPAY042(claim, result, payment, NULL, provider, wage_index) != 0) {
    fprintf(stderr, "price_claim: KVPAY042 refused the call\n");
    return 2;
  }

  outcome = kvpay_return_code_find(result);
  printf("kvpay %s, calculation %s\n", kvpay_version(), kvpay_calc_version());
  printf("return code %.2s: %s\n", result, outcome ? outcome->outcome : "unknown code");
  if (outcome == NULL || !outcome->calculated) return 1;
  for (i = 0; i < kvpay_field_count(); ++i) {
    const kvpay_field *f = kvpay_field_at(i);
    if (f->direction == KVPAY_INPUT) continue;
    if (f->record_id == KVPAY_RESULT_RECORD) print_field(f, result);
    if (f->record_id == KVPAY_PAYMENT_RECORD) print_field(f, payment);
  }
  return 0;
}
