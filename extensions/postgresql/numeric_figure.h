/*
 * A figure of the routine as a numeric: built directly from its decimal
 * text, as numeric_in would build it, without parsing it again.
 */
#ifndef KVPAY_PG_NUMERIC_FIGURE_H
#define KVPAY_PG_NUMERIC_FIGURE_H

#include "postgres.h"

#include "utils/numeric.h"

/* Texts of up to this many digits, the fraction's counted in whole groups
 * of four, are written by numeric_figure_write (in a 64-bit integer). */
#define NUMERIC_FIGURE_MAX_DIGITS 19
/* The room numeric_figure_write needs: the varlena header, the numeric's
 * header word and its base-10000 digits. */
#define NUMERIC_FIGURE_ROOM (VARHDRSZ_SHORT + 2 + 2 * (NUMERIC_FIGURE_MAX_DIGITS / 4 + 2))

/* Writes the numeric of typmod `typmod` for the decimal text (an optional
 * '-', digits, and an optional '.' with digits) of len bytes at dest, as
 * numeric_in makes it, in the form a tuple stores it: a varlena with a
 * one-byte header. Returns its size, or 0, writing nothing, when the text is
 * not one written here (see numeric_figure.c); numeric_figure_in takes
 * those. */
int numeric_figure_write(char *dest, const char *text, int len, int32 typmod);

/* The same numeric through numeric_in, palloc'd. */
Datum numeric_figure_in(const char *text, int len, int32 typmod);

/* The same numeric with the four-byte header of a value built in memory
 * (as numeric_in gives it), palloc'd: for a figure that is no column of a
 * tuple. */
Datum numeric_figure_value(const char *text, int len, int32 typmod);

/* numeric_figure_write for the number units x 10^-scale, written at that
 * scale: the numeric numeric_in makes of its decimal text. 0 when it is
 * not one written here (more digits than 64 bits hold in whole groups of
 * four, a scale or weight the short form cannot hold). */
int numeric_figure_write_units(char *dest, int64 units, int scale);

/* The same numeric as numeric_figure_value gives it; those not written
 * here through int64_div_fast_to_numeric. */
Datum numeric_figure_units(int64 units, int scale);

/* The room of numeric_figure_units_at's numeric, aligned as a value in
 * memory is: such values can lie one after the other. */
#define NUMERIC_FIGURE_VALUE_ROOM MAXALIGN(VARHDRSZ + NUMERIC_FIGURE_ROOM - VARHDRSZ_SHORT)

/* numeric_figure_units written at dest, which has NUMERIC_FIGURE_VALUE_ROOM
 * bytes and is aligned as palloc aligns; those not written here palloc'd
 * by int64_div_fast_to_numeric. */
Numeric numeric_figure_units_at(char *dest, int64 units, int scale);

/* The typmod of output `output`'s numeric: its field's digits and decimal
 * places. */
int32 numeric_figure_typmod(size_t output);

#endif
