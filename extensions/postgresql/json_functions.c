/*
 * kvpay.price_json(jsonb) and kvpay.explain(jsonb): a JSON object with the
 * claim columns as keys, as one row of a JSON Lines input, gives the row
 * that `kvpay price` writes for it, or the document of `kvpay explain
 * --json`. A row that cannot be read gives {"id": ..., "error": ...}.
 */
#include "postgres.h"

#include "fmgr.h"
#include "utils/builtins.h"
#include "utils/jsonb.h"

#include "glue.h"

typedef int (*JsonWriter)(const char *json, size_t len, char *out, size_t room, size_t *needed);

static Datum run(FunctionCallInfo fcinfo, JsonWriter writer, const char *name) {
  Jsonb *in = PG_GETARG_JSONB_P(0);
  char *json = JsonbToCString(NULL, &in->root, VARSIZE(in));
  size_t len = strlen(json);
  size_t room = 8192, needed = 0;
  char *out = palloc(room + 1);

  if (writer(json, len, out, room, &needed) != 0)
    ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("%s: out of memory", name)));
  if (needed > room) {
    /* Written again into room enough for it; the result is the same. */
    pfree(out);
    room = needed;
    out = palloc(room + 1);
    if (writer(json, len, out, room, &needed) != 0 || needed > room)
      ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("%s: out of memory", name)));
  }
  out[needed] = '\0';
  pfree(json);
  return DirectFunctionCall1(jsonb_in, CStringGetDatum(out));
}

PG_FUNCTION_INFO_V1(kvpay_sql_price_json);
Datum kvpay_sql_price_json(PG_FUNCTION_ARGS) {
  return run(fcinfo, kvpay_pg_price_json, "kvpay.price_json");
}

PG_FUNCTION_INFO_V1(kvpay_sql_explain);
Datum kvpay_sql_explain(PG_FUNCTION_ARGS) { return run(fcinfo, kvpay_pg_explain, "kvpay.explain"); }
