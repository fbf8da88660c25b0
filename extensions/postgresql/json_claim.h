/*
 * A claim given as a JSON object, read from its jsonb directly: the values
 * of its keys handed over as kvpay.price hands over a row's, and the
 * figures of the priced claim built into the jsonb of the row that the
 * tool's JSON Lines writer writes.
 */
#ifndef KVPAY_PG_JSON_CLAIM_H
#define KVPAY_PG_JSON_CLAIM_H

#include "postgres.h"

#include "utils/jsonb.h"

#include "glue.h"

typedef struct JsonClaim {
  kvpay_pg_value *values; /* kvpay_pg_input_count() of them, the caller's */
  bool has_id;
  kvpay_pg_text id;
} JsonClaim;

/*
 * Reads in, when it has the plain form nearly every claim has: an object
 * whose keys are claim columns, or "id" with a string, and whose values are
 * strings, numbers, null or arrays of strings. Returns false for any other
 * value, which the tool's JSON reader is left to read from its text, so
 * that every problem of form is worded as the tool words it. The values
 * point into in and into memory of the current memory context.
 */
bool json_claim_read(Jsonb *in, JsonClaim *claim);

/*
 * The row `kvpay price` writes in JSON Lines for claim, priced into
 * priced: {"id", "return_code", "outcome", every figure reported} or, for
 * a claim that could not be read, {"id", "error"}. NULL when a figure is
 * not a number (priced->error says so): the tool shows its bytes, which
 * the caller leaves to it.
 */
Jsonb *json_priced_row(const JsonClaim *claim, const kvpay_pg_priced *priced);

/* The same row pushed onto *state as a value (a member's, after its key, or
 * an element). Returns what pushJsonbValue returns for its end (the row,
 * when *state was NULL), or NULL, pushing nothing, when json_priced_row
 * gives NULL. */
JsonbValue *json_push_priced_row(JsonbParseState **state, const JsonClaim *claim,
                                 const kvpay_pg_priced *priced);

#endif
