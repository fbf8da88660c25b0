/*
 * Writes the COBOL copybook of the five records from the library's own
 * description of them, so that a COBOL host names every field without a
 * second copy of the layout.
 *
 * Usage: make_copybook FILE
 */
#include <stdio.h>
#include <string.h>

#include "kvpay/kvpay.h"

struct record {
  const char *name;   /* the 01-level name */
  const char *prefix; /* prefix of its field names */
  int size;
};

static const struct record records[] = {
    {"CLAIM-RECORD", "CLM", KVPAY_CLAIM_RECORD_SIZE},
    {"RESULT-RECORD", "RES", KVPAY_RESULT_RECORD_SIZE},
    {"PAYMENT-RECORD", "PAY", KVPAY_PAYMENT_RECORD_SIZE},
    {"PROVIDER-RECORD", "PRV", KVPAY_PROVIDER_RECORD_SIZE},
    {"WAGE-INDEX-RECORD", "WIX", KVPAY_WAGE_INDEX_RECORD_SIZE},
};

/* "day_count" in the claim record becomes "CLM-DAY-COUNT". */
static void cobol_name(char *out, size_t size, const char *prefix, const char *name) {
  size_t n = (size_t)snprintf(out, size, "%s-%s", prefix, name);
  for (size_t i = 0; i < n && i < size; ++i) {
    if (out[i] == '_') out[i] = '-';
    if (out[i] >= 'a' && out[i] <= 'z') out[i] = (char)(out[i] - 'a' + 'A');
  }
}

/* The picture of a field: X(n) (text and dates), 9(n)V9(d) or S9(n)V9(d). */
static void picture(char *out, size_t size, const kvpay_field *f) {
  int width = f->width / f->entries;
  int whole = width - f->decimals;
  char fraction[16] = "";
  if (f->kind == KVPAY_TEXT || f->kind == KVPAY_DATE) {
    snprintf(out, size, "X(%d)", width);
    return;
  }
  if (f->decimals > 0) snprintf(fraction, sizeof fraction, "V9(%d)", f->decimals);
  if (whole > 0)
    snprintf(out, size, "%s9(%d)%s", f->kind == KVPAY_SIGNED_DIGITS ? "S" : "", whole, fraction);
  else
    snprintf(out, size, "%s%s", f->kind == KVPAY_SIGNED_DIGITS ? "S" : "", fraction);
}

static void filler(FILE *out, int bytes) {
  if (bytes > 0) fprintf(out, "           05  %-30s PIC X(%d).\n", "FILLER", bytes);
}

static int write_record(FILE *out, int record_id) {
  const struct record *r = &records[record_id];
  int at = 0;
  fprintf(out, "       01  %s.\n", r->name);
  for (size_t i = 0; i < kvpay_field_count(); ++i) {
    const kvpay_field *f = kvpay_field_at(i);
    char name[64], pic[32];
    if (f->record_id != record_id) continue;
    if (f->offset < at || f->offset + f->width > r->size) {
      fprintf(stderr, "make_copybook: %s.%s overlaps or exceeds its record\n", f->record, f->name);
      return 1;
    }
    filler(out, f->offset - at);
    cobol_name(name, sizeof name, r->prefix, f->name);
    picture(pic, sizeof pic, f);
    if (f->entries > 1)
      fprintf(out, "           05  %-30s PIC %s OCCURS %d.\n", name, pic, f->entries);
    else
      fprintf(out, "           05  %-30s PIC %s.\n", name, pic);
    at = f->offset + f->width;
  }
  filler(out, r->size - at);
  return 0;
}

int main(int argc, char **argv) {
  FILE *out;
  int failed = 0;
  if (argc != 2) {
    fprintf(stderr, "usage: make_copybook FILE\n");
    return 2;
  }
  out = fopen(argv[1], "w");
  if (out == NULL) {
    perror(argv[1]);
    return 2;
  }
  fprintf(out, "      * The records of KVPAY042, written by make_copybook from the\n");
  fprintf(out, "      * library's description of them (version %s). Do not edit.\n",
          kvpay_version());
  for (int id = KVPAY_CLAIM_RECORD; id <= KVPAY_WAGE_INDEX_RECORD && !failed; ++id)
    failed = write_record(out, id);
  if (fclose(out) != 0 || failed) {
    if (!failed) perror(argv[1]);
    remove(argv[1]);
    return 1;
  }
  return 0;
}
