/*
 * A row value as a claim: its attributes matched by name to the claim
 * columns, and each value read by the rule of its SQL type.
 */
#ifndef KVPAY_PG_CLAIM_ROW_H
#define KVPAY_PG_CLAIM_ROW_H

#include "postgres.h"

#include "access/tupdesc.h"

#include "glue.h"

/* How the attributes of one row type supply the claim columns. */
typedef struct ClaimRowMap {
  int natts;
  int *input;    /* per attribute: the claim column it supplies, or -1 */
  int *rule;     /* per attribute: how its value is read */
  char *refusal; /* NULL, or why no row of this type can be read */
} ClaimRowMap;

/* The claim column that attr supplies (matched by its exact name), or -1. */
int claim_column_of(Form_pg_attribute attr);

/* Why attr cannot supply claim column `input` (as "TYPE is refused: ..."),
 * palloc'd, or NULL when its type can. */
char *claim_column_refusal(Form_pg_attribute attr, int input);

/* What is wrong with a row of two columns of one claim column's name. */
#define CLAIM_COLUMN_TWICE "the row has two columns of that name"

/* The map for rows of desc, allocated in the current memory context. */
ClaimRowMap *claim_row_map(TupleDesc desc);

/* Frees a map made by claim_row_map. */
void claim_row_map_free(ClaimRowMap *map);

/* The claim values of one row: out holds kvpay_pg_input_count() values,
 * values and nulls the row's attributes. Memory for the values is taken
 * from the current memory context, which the caller resets after the call. */
void claim_row_values(ClaimRowMap *map, const Datum *values, const bool *nulls,
                      kvpay_pg_value *out);

#endif
