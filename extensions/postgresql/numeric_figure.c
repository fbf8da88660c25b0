/*
 * numeric_figure: decimal text to a numeric value without numeric_in.
 *
 * numeric_in is by far the largest cost of a priced row when it is called
 * for each of its thirty-odd figures (it checks every text for NaN and the
 * infinities, parses into a work value and rounds to the typmod). The
 * figures are already exact decimals at their column's scale, so their
 * numeric is written here directly in the server's stored form, which
 * cannot change between releases (stored values must stay readable): a
 * varlena whose header word holds the short-form flag, the sign, the
 * display scale and the weight, followed by base-10000 digits with leading
 * and trailing zero digits stripped (as the server's own make_result does,
 * on which equality and hashing rely). Anything else (another scale than
 * the typmod's, more digits than it allows, a value the short form cannot
 * hold) goes to numeric_in.
 */
#include "numeric_figure.h"

#include "fmgr.h"
#include "utils/builtins.h"

/* The stored form of a short numeric (the server's numeric.c). */
#define FIGURE_NBASE 10000
#define FIGURE_DEC_DIGITS 4
#define FIGURE_SHORT 0x8000
#define FIGURE_SHORT_SIGN_MASK 0x2000
#define FIGURE_SHORT_DSCALE_SHIFT 7
#define FIGURE_SHORT_DSCALE_MAX 0x3F
#define FIGURE_SHORT_WEIGHT_SIGN_MASK 0x0040
#define FIGURE_SHORT_WEIGHT_MASK 0x003F
#define FIGURE_SHORT_WEIGHT_MAX FIGURE_SHORT_WEIGHT_MASK
#define FIGURE_SHORT_WEIGHT_MIN (-(FIGURE_SHORT_WEIGHT_MASK + 1))

/* Figures of up to this many digits (with the fraction's padding) are
 * built here, in a 64-bit integer. */
#define FIGURE_MAX_DIGITS 18

static Datum by_numeric_in(const char *text, int len, int32 typmod) {
  char *s = palloc(len + 1);
  memcpy(s, text, len);
  s[len] = '\0';
  return DirectFunctionCall3(numeric_in, CStringGetDatum(s), ObjectIdGetDatum(InvalidOid),
                             Int32GetDatum(typmod));
}

Datum numeric_figure(const char *text, int len, int32 typmod) {
  const char *p = text, *end = text + len;
  bool negative = false, point = false;
  int count = 0, scale = 0, pad, fraction_groups, precision, typmod_scale;
  uint64 value = 0;
  int16 groups[FIGURE_MAX_DIGITS / FIGURE_DEC_DIGITS + 1];
  int ngroups = 0, low = 0, weight;
  struct varlena *result;
  uint16 header;
  Size size;

  if (p < end && *p == '-') {
    negative = true;
    ++p;
  }
  for (; p < end; ++p) {
    if (*p == '.' && !point) {
      point = true;
      continue;
    }
    if (*p < '0' || *p > '9' || ++count > FIGURE_MAX_DIGITS)
      return by_numeric_in(text, len, typmod);
    value = value * 10 + (uint64)(*p - '0');
    scale += point ? 1 : 0;
  }
  /* The fraction padded with zeros to whole groups of four. */
  pad = (FIGURE_DEC_DIGITS - scale % FIGURE_DEC_DIGITS) % FIGURE_DEC_DIGITS;
  if (typmod < (int32)VARHDRSZ || count == 0 || count + pad > FIGURE_MAX_DIGITS)
    return by_numeric_in(text, len, typmod);
  precision = ((typmod - VARHDRSZ) >> 16) & 0xffff;
  typmod_scale = (((typmod - VARHDRSZ) & 0x7ff) ^ 1024) - 1024;
  if (scale != typmod_scale || count - scale > precision - typmod_scale ||
      scale > FIGURE_SHORT_DSCALE_MAX)
    return by_numeric_in(text, len, typmod);
  for (; pad > 0; --pad) value *= 10;
  fraction_groups = (scale + FIGURE_DEC_DIGITS - 1) / FIGURE_DEC_DIGITS;

  /* Base-10000 digits from the lowest; leading zero digits never appear,
   * trailing ones are stripped. Zero has no digits, weight 0, and is
   * positive. */
  for (; value != 0; value /= FIGURE_NBASE) groups[ngroups++] = (int16)(value % FIGURE_NBASE);
  while (low < ngroups && groups[low] == 0) ++low;
  if (low == ngroups) {
    ngroups = low = 0;
    weight = 0;
    negative = false;
  } else {
    weight = ngroups - 1 - fraction_groups;
  }
  if (weight > FIGURE_SHORT_WEIGHT_MAX || weight < FIGURE_SHORT_WEIGHT_MIN)
    return by_numeric_in(text, len, typmod);

  header = FIGURE_SHORT | (negative ? FIGURE_SHORT_SIGN_MASK : 0) |
           (uint16)(scale << FIGURE_SHORT_DSCALE_SHIFT) |
           (weight < 0 ? FIGURE_SHORT_WEIGHT_SIGN_MASK : 0) |
           (uint16)(weight & FIGURE_SHORT_WEIGHT_MASK);
  size = VARHDRSZ + sizeof(uint16) + sizeof(int16) * (ngroups - low);
  result = palloc(size);
  SET_VARSIZE(result, size);
  memcpy(VARDATA(result), &header, sizeof header);
  /* Most significant first. */
  {
    int16 *out = (int16 *)(VARDATA(result) + sizeof header);
    int i;
    for (i = ngroups - 1; i >= low; --i) *out++ = groups[i];
  }
  return PointerGetDatum(result);
}
