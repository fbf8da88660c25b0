/*
 * numeric_figure: decimal text to a numeric value without numeric_in.
 *
 * numeric_in is by far the largest cost of a priced row when it is called
 * for each of its thirty-odd figures (it checks every text for NaN and the
 * infinities, parses into a work value and rounds to the typmod). The
 * figures are already exact decimals at their column's scale, so their
 * numeric is written here directly in the server's stored form (see
 * numeric_form.h), with leading and trailing zero digits stripped as the
 * server's own make_result does, on which equality and hashing rely; and
 * with the one-byte varlena header that a tuple stores it with, so that
 * heap_form_tuple copies it as it is, and all the figures of a row take one
 * allocation. Anything else (another scale than the typmod's, more digits
 * than fit in 64 bits, or than the typmod allows, a value the short form
 * cannot hold) goes to numeric_in.
 */
#include "numeric_figure.h"

#include "fmgr.h"
#include "utils/builtins.h"
#include "utils/numeric.h"

#include "glue.h"
#include "numeric_form.h"

Datum numeric_figure_in(const char *text, int len, int32 typmod) {
  char *s = palloc(len + 1);
  memcpy(s, text, len);
  s[len] = '\0';
  return DirectFunctionCall3(numeric_in, CStringGetDatum(s), ObjectIdGetDatum(InvalidOid),
                             Int32GetDatum(typmod));
}

/* Adds the digits of [p, end) to *value; false when one is not a digit. */
static bool add_digits(const char *p, const char *end, uint64 *value) {
  uint64 v = *value;
  for (; p < end; ++p) {
    const unsigned d = (unsigned)(unsigned char)*p - '0';
    if (d > 9) return false;
    v = v * 10 + d;
  }
  *value = v;
  return true;
}

static const uint64 kPad[NUMERIC_FORM_DEC_DIGITS] = {1, 1000, 100, 10};

/* Writes the numeric of value x 10^-scale, at that scale, negative when
 * negative is, as numeric_figure_write writes it; value has no more than
 * NUMERIC_FIGURE_MAX_DIGITS digits, the fraction's counted in whole
 * groups of four. Returns its size, or 0 for a weight the short form
 * cannot hold. */
static int write_scaled(char *dest, bool negative, uint64 value, int scale) {
  const int fraction_groups = (scale + NUMERIC_FORM_DEC_DIGITS - 1) / NUMERIC_FORM_DEC_DIGITS;
  int weight, size, low = 0, count = 0, i;
  uint64 rest;
  int16 digits[NUMERIC_FIGURE_MAX_DIGITS / NUMERIC_FORM_DEC_DIGITS + 2];
  uint16 header;

  /* The fraction padded with zeros to whole groups of four. */
  value *= kPad[scale % NUMERIC_FORM_DEC_DIGITS];

  /* Base-10000 digits from the lowest, trailing zero digits skipped; their
   * count gives the weight. Zero has no digits, weight 0, and is
   * positive. */
  for (rest = value; rest != 0 && rest % NUMERIC_FORM_NBASE == 0; rest /= NUMERIC_FORM_NBASE) ++low;
  for (; rest != 0; rest /= NUMERIC_FORM_NBASE)
    digits[count++] = (int16)(rest % NUMERIC_FORM_NBASE);
  if (count == 0) {
    weight = 0;
    negative = false;
  } else {
    weight = low + count - 1 - fraction_groups;
  }
  if (weight > NUMERIC_FORM_SHORT_WEIGHT_MAX || weight < NUMERIC_FORM_SHORT_WEIGHT_MIN) return 0;

  header = NUMERIC_FORM_SHORT | (negative ? NUMERIC_FORM_SHORT_SIGN_MASK : 0) |
           (uint16)(scale << NUMERIC_FORM_SHORT_DSCALE_SHIFT) |
           (weight < 0 ? NUMERIC_FORM_SHORT_WEIGHT_SIGN_MASK : 0) |
           (uint16)(weight & NUMERIC_FORM_SHORT_WEIGHT_MASK);
  memcpy(dest + VARHDRSZ_SHORT, &header, sizeof header);
  size = VARHDRSZ_SHORT + sizeof header;
  /* Most significant first. */
  for (i = count - 1; i >= 0; --i, size += sizeof(int16))
    memcpy(dest + size, &digits[i], sizeof(int16));
  SET_VARSIZE_SHORT(dest, size);
  return size;
}

int numeric_figure_write(char *dest, const char *text, int len, int32 typmod) {
  const char *p = text, *end = text + len, *point;
  bool negative = false;
  int whole, scale, lead, precision, fraction_groups;
  uint64 value = 0;

  if (typmod < (int32)VARHDRSZ) return 0;
  precision = ((typmod - VARHDRSZ) >> 16) & 0xffff;
  scale = (((typmod - VARHDRSZ) & 0x7ff) ^ 1024) - 1024;
  if (p < end && *p == '-') {
    negative = true;
    ++p;
  }
  /* Only a text at the typmod's scale: its point, if any, is where that
   * scale puts it (a byte out of place is no digit, below). */
  whole = (int)(end - p) - (scale > 0 ? scale + 1 : 0);
  if (scale < 0 || scale > NUMERIC_FORM_SHORT_DSCALE_MAX || whole < 0) return 0;
  point = p + whole;
  fraction_groups = (scale + NUMERIC_FORM_DEC_DIGITS - 1) / NUMERIC_FORM_DEC_DIGITS;
  if (whole + scale == 0 ||
      whole + fraction_groups * NUMERIC_FORM_DEC_DIGITS > NUMERIC_FIGURE_MAX_DIGITS ||
      (scale > 0 && *point != '.') || !add_digits(p, point, &value) ||
      (scale > 0 && !add_digits(point + 1, end, &value)))
    return 0;
  /* Digits before the point beyond the typmod's: numeric_in's error. */
  for (lead = 0; lead < whole && p[lead] == '0';) ++lead;
  if (whole - lead > precision - scale) return 0;
  return write_scaled(dest, negative, value, scale);
}

int numeric_figure_write_units(char *dest, int64 units, int scale) {
  const uint64 value = units < 0 ? 0 - (uint64)units : (uint64)units;
  if (scale < 0 || scale > NUMERIC_FORM_SHORT_DSCALE_MAX ||
      value > PG_UINT64_MAX / kPad[scale % NUMERIC_FORM_DEC_DIGITS] / 10)
    return 0;
  return write_scaled(dest, units < 0, value, scale);
}

/* The numeric of size bytes written at room, with the four-byte header of a
 * value built in memory, at dest. */
static Numeric in_memory_at(char *dest, const char *room, int size) {
  const int data = size - VARHDRSZ_SHORT;
  struct varlena *n = (struct varlena *)dest;
  SET_VARSIZE(n, VARHDRSZ + data);
  memcpy(VARDATA(n), room + VARHDRSZ_SHORT, data);
  return (Numeric)n;
}

/* The same, palloc'd. */
static Datum in_memory(const char *room, int size) {
  return NumericGetDatum(in_memory_at(palloc(VARHDRSZ + size - VARHDRSZ_SHORT), room, size));
}

Datum numeric_figure_value(const char *text, int len, int32 typmod) {
  char room[NUMERIC_FIGURE_ROOM];
  const int size = numeric_figure_write(room, text, len, typmod);
  if (size == 0) return numeric_figure_in(text, len, typmod);
  return in_memory(room, size);
}

Datum numeric_figure_units(int64 units, int scale) {
  char room[NUMERIC_FIGURE_ROOM];
  const int size = numeric_figure_write_units(room, units, scale);
  if (size == 0) return NumericGetDatum(int64_div_fast_to_numeric(units, scale));
  return in_memory(room, size);
}

Numeric numeric_figure_units_at(char *dest, int64 units, int scale) {
  char room[NUMERIC_FIGURE_ROOM];
  const int size = numeric_figure_write_units(room, units, scale);
  if (size == 0) return int64_div_fast_to_numeric(units, scale);
  return in_memory_at(dest, room, size);
}

int32 numeric_figure_typmod(size_t output) {
  return ((kvpay_pg_output_digits(output) << 16) | kvpay_pg_output_decimals(output)) + VARHDRSZ;
}
