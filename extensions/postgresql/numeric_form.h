/*
 * The server's stored form of a numeric (its numeric.c), which cannot change
 * between releases since stored values must stay readable: a varlena whose
 * first 16-bit word says which form follows.
 *   short:   the word holds the flag 0x8000, the sign, the display scale
 *            (0 to 63) and the weight (-64 to 63); base-10000 digits follow
 *   long:    the word holds the sign (0x0000 or 0x4000) and the display
 *            scale; a 16-bit weight and the digits follow
 *   special: 0xC000 and more flags: NaN and the infinities
 * The digits are int16 in base 10000, most significant first, with no
 * leading or trailing zero digits in a value the server made; the weight is
 * the power of 10000 of the first digit.
 */
#ifndef KVPAY_PG_NUMERIC_FORM_H
#define KVPAY_PG_NUMERIC_FORM_H

#define NUMERIC_FORM_NBASE 10000
#define NUMERIC_FORM_DEC_DIGITS 4

#define NUMERIC_FORM_KIND_MASK 0xC000
#define NUMERIC_FORM_NEGATIVE 0x4000
#define NUMERIC_FORM_SHORT 0x8000
#define NUMERIC_FORM_SPECIAL 0xC000
#define NUMERIC_FORM_DSCALE_MASK 0x3FFF

#define NUMERIC_FORM_SHORT_SIGN_MASK 0x2000
#define NUMERIC_FORM_SHORT_DSCALE_MASK 0x1F80
#define NUMERIC_FORM_SHORT_DSCALE_SHIFT 7
#define NUMERIC_FORM_SHORT_DSCALE_MAX 0x3F
#define NUMERIC_FORM_SHORT_WEIGHT_SIGN_MASK 0x0040
#define NUMERIC_FORM_SHORT_WEIGHT_MASK 0x003F
#define NUMERIC_FORM_SHORT_WEIGHT_MAX NUMERIC_FORM_SHORT_WEIGHT_MASK
#define NUMERIC_FORM_SHORT_WEIGHT_MIN (-(NUMERIC_FORM_SHORT_WEIGHT_MASK + 1))

#endif
