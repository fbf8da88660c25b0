/*
 * A numeric claim value as decimal text, as numeric_out writes it, without
 * numeric_out.
 */
#ifndef KVPAY_PG_NUMERIC_TEXT_H
#define KVPAY_PG_NUMERIC_TEXT_H

#include "postgres.h"

#include "glue.h"

/* Writes numeric_out's text of the numeric `value` at room (room_len bytes;
 * not terminated) and returns its length; or returns -1, writing nothing
 * of use, for NaN and the infinities and for a text longer than room_len
 * allows, which numeric_out is left to write. Detoasts into the current
 * memory context. */
int numeric_text(Datum value, char *room, int room_len);

/* The text of numeric_text as a claim value's text: at room where it fits,
 * else numeric_out's, palloc'd. */
kvpay_pg_text numeric_value_text(Datum value, char *room, int room_len);

#endif
