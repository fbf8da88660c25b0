/*
 * A figure of the routine as a numeric: built directly from its decimal
 * text, as numeric_in would build it, without parsing it again.
 */
#ifndef KVPAY_PG_NUMERIC_FIGURE_H
#define KVPAY_PG_NUMERIC_FIGURE_H

#include "postgres.h"

/* The numeric of typmod `typmod` for the decimal text (an optional '-',
 * digits, and an optional '.' with digits) of len bytes. */
Datum numeric_figure(const char *text, int len, int32 typmod);

#endif
