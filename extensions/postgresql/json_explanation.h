/*
 * kvpay.explain's answer built as jsonb from the explanation's parts
 * (kvpay_pg_explain_parts), the same value that reading the tool's JSON
 * text of them gives, without that text.
 */
#ifndef KVPAY_PG_JSON_EXPLANATION_H
#define KVPAY_PG_JSON_EXPLANATION_H

#include "postgres.h"

#include "utils/jsonb.h"

#include "glue.h"
#include "json_claim.h"

/* The document of explanation, whose claim is claim; for a claim that
 * could not be read, its row {"id", "error"}. NULL when the priced row
 * cannot be built (json_priced_row gives NULL), which the tool's text is
 * left to show. */
Jsonb *json_explanation(const JsonClaim *claim, const kvpay_pg_explanation *explanation);

#endif
