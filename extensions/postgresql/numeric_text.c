/*
 * numeric_text: a numeric value's decimal text, as numeric_out writes it,
 * read directly from the server's stored form (see numeric_form.h) into a
 * buffer of the caller's, without numeric_out's work value and allocations.
 * The text is numeric_out's to the byte (its error messages quote it): a
 * '-' for a negative value, the digits before the point without leading
 * zeros (a single 0 when there are none), and, for a display scale above
 * zero, the point and that many digits.
 */
#include "numeric_text.h"

#include "fmgr.h"
#include "utils/builtins.h"

#include "numeric_form.h"

static int16 digit_at(const char *digits, int ndigits, int d) {
  int16 v = 0;
  if (d >= 0 && d < ndigits) memcpy(&v, digits + d * sizeof v, sizeof v);
  return v;
}

/* The four decimal digits of a base-10000 digit; with leading, the first
 * nonzero ones only (at least one). */
static char *put_digit(char *p, int16 dig, bool leading) {
  const int d1 = dig / 1000, d2 = dig / 100 % 10, d3 = dig / 10 % 10, d4 = dig % 10;
  if (!leading || d1 > 0) *p++ = (char)('0' + d1);
  if (!leading || dig >= 100) *p++ = (char)('0' + d2);
  if (!leading || dig >= 10) *p++ = (char)('0' + d3);
  *p++ = (char)('0' + d4);
  return p;
}

int numeric_text(Datum value, char *room, int room_len) {
  const struct varlena *v = (const struct varlena *)PG_DETOAST_DATUM_PACKED(value);
  const char *data = VARDATA_ANY(v);
  const int size = (int)VARSIZE_ANY_EXHDR(v);
  const char *digits;
  uint16 header;
  int16 weight;
  int dscale, ndigits, d, i;
  bool negative;
  char *p = room, *end;

  if (size < (int)sizeof header) return -1;
  memcpy(&header, data, sizeof header);
  switch (header & NUMERIC_FORM_KIND_MASK) {
    case NUMERIC_FORM_SPECIAL:
      return -1;
    case NUMERIC_FORM_SHORT:
      negative = (header & NUMERIC_FORM_SHORT_SIGN_MASK) != 0;
      dscale = (header & NUMERIC_FORM_SHORT_DSCALE_MASK) >> NUMERIC_FORM_SHORT_DSCALE_SHIFT;
      weight = (int16)(((header & NUMERIC_FORM_SHORT_WEIGHT_SIGN_MASK) != 0
                            ? ~NUMERIC_FORM_SHORT_WEIGHT_MASK
                            : 0) |
                       (header & NUMERIC_FORM_SHORT_WEIGHT_MASK));
      digits = data + sizeof header;
      break;
    default:
      if (size < (int)(sizeof header + sizeof weight)) return -1;
      negative = (header & NUMERIC_FORM_KIND_MASK) == NUMERIC_FORM_NEGATIVE;
      dscale = header & NUMERIC_FORM_DSCALE_MASK;
      memcpy(&weight, data + sizeof header, sizeof weight);
      digits = data + sizeof header + sizeof weight;
      break;
  }
  ndigits = (int)((data + size - digits) / (int)sizeof(int16));
  /* The sign, the whole part, the point, the fraction and the rest of its
   * last group of four. */
  if (1 + (weight < 0 ? 1 : (weight + 1) * NUMERIC_FORM_DEC_DIGITS) + 1 + dscale +
          NUMERIC_FORM_DEC_DIGITS >
      room_len)
    return -1;

  if (negative) *p++ = '-';
  if (weight < 0) {
    d = weight + 1;
    *p++ = '0';
  } else {
    for (d = 0; d <= weight; ++d) p = put_digit(p, digit_at(digits, ndigits, d), d == 0);
  }
  if (dscale > 0) {
    *p++ = '.';
    end = p + dscale;
    for (i = 0; i < dscale; ++d, i += NUMERIC_FORM_DEC_DIGITS)
      p = put_digit(p, digit_at(digits, ndigits, d), false);
    p = end;
  }
  return (int)(p - room);
}

kvpay_pg_text numeric_value_text(Datum value, char *room, int room_len) {
  kvpay_pg_text out;
  const int len = numeric_text(value, room, room_len);
  if (len >= 0) {
    out.data = room;
    out.len = (size_t)len;
  } else {
    out.data = DatumGetCString(DirectFunctionCall1(numeric_out, value));
    out.len = strlen(out.data);
  }
  return out;
}
