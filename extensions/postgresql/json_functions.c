/*
 * kvpay.price_json(jsonb) and kvpay.explain(jsonb): a JSON object with the
 * claim columns as keys, as one row of a JSON Lines input, gives the row
 * that `kvpay price` writes for it, or the document of `kvpay explain
 * --json`. A row that cannot be read gives {"id": ..., "error": ...}.
 * kvpay.price_json_array(jsonb) does what price_json does for each claim
 * of an array.
 *
 * An object of the plain form nearly every claim has is read from the
 * jsonb directly (json_claim.h), and its priced row or explanation built
 * as jsonb (json_explanation.h); any
 * other object goes as its text to the tool's JSON reader, whose messages
 * word every problem of form, and the answer's text becomes the jsonb.
 */
#include "postgres.h"

#include "fmgr.h"
#include "funcapi.h"
#include "utils/builtins.h"
#include "utils/jsonb.h"
#include "utils/memutils.h"

#include "glue.h"
#include "json_claim.h"
#include "json_explanation.h"

/* What a call keeps: room for the values of a claim and its figures, and
 * for the text of an answer, as large as the largest so far, so that an
 * answer is written once, not again into room enough for it. */
typedef struct JsonState {
  kvpay_pg_value *values;
  kvpay_pg_priced priced;
  MemoryContext context; /* of the state, which lasts as long as the call */
  char *text;
  size_t text_room; /* the bytes at text, less one for a terminating zero */
  /* The parts of an explanation, their room as large as the largest so
   * far; its result's figures are priced's. */
  kvpay_pg_explanation explanation;
  /* Where an explanation's jsonb is built, emptied for each: its first
   * block, kept when it is emptied, holds what most take, so that a call
   * neither asks the system for memory nor gives it back. */
  MemoryContext scratch;
} JsonState;

enum {
  FIRST_TEXT_ROOM = 16384,
  FIRST_PART_ROOM = 256,
  FIRST_PART_BYTES = 4096,
  SCRATCH_ROOM = 256 * 1024
};

/* Room for count parts and bytes bytes of text, in the state's memory. */
static void explanation_room(JsonState *s, size_t count, size_t bytes) {
  kvpay_pg_explanation *e = &s->explanation;
  if (e->parts != NULL) pfree(e->parts);
  if (e->bytes != NULL) pfree(e->bytes);
  e->parts = MemoryContextAlloc(s->context, sizeof(kvpay_pg_part) * count);
  e->part_room = count;
  e->bytes = MemoryContextAlloc(s->context, bytes);
  e->byte_room = bytes;
}

static JsonState *json_state_in(MemoryContext context) {
  JsonState *s = MemoryContextAllocZero(context, sizeof(JsonState));
  s->values = MemoryContextAlloc(context, sizeof(kvpay_pg_value) * kvpay_pg_input_count());
  s->priced.start = MemoryContextAlloc(context, sizeof(int) * kvpay_pg_output_count());
  s->priced.len = MemoryContextAlloc(context, sizeof(int) * kvpay_pg_output_count());
  s->priced.figures = MemoryContextAlloc(context, kvpay_pg_figures_room());
  s->context = context;
  s->text_room = FIRST_TEXT_ROOM;
  s->text = MemoryContextAlloc(context, s->text_room + 1);
  s->explanation.result = s->priced;
  explanation_room(s, FIRST_PART_ROOM, FIRST_PART_BYTES);
  s->scratch = AllocSetContextCreate(context, "kvpay explanation", SCRATCH_ROOM, SCRATCH_ROOM,
                                     ALLOCSET_DEFAULT_MAXSIZE);
  return s;
}

static JsonState *json_state(FunctionCallInfo fcinfo) {
  if (fcinfo->flinfo->fn_extra == NULL)
    fcinfo->flinfo->fn_extra = json_state_in(fcinfo->flinfo->fn_mcxt);
  return fcinfo->flinfo->fn_extra;
}

/* A JSON text written by the glue: from the object's text (a JsonWriter),
 * or from the claim read from its jsonb (a ClaimWriter). */
typedef int (*JsonWriter)(const char *json, size_t len, char *out, size_t room, size_t *needed);
typedef int (*ClaimWriter)(const kvpay_pg_value *values, const kvpay_pg_text *id, char *out,
                           size_t room, size_t *needed);

typedef struct Writing {
  JsonWriter from_text;
  const char *json;
  size_t len;
  ClaimWriter from_claim;
  const JsonClaim *claim;
} Writing;

static int write_text(const Writing *w, char *out, size_t room, size_t *needed) {
  if (w->from_claim != NULL)
    return w->from_claim(w->claim->values, w->claim->has_id ? &w->claim->id : NULL, out, room,
                         needed);
  return w->from_text(w->json, w->len, out, room, needed);
}

/* The text w writes, as jsonb. */
static Datum written_jsonb(JsonState *s, const Writing *w, const char *name) {
  size_t needed = 0;

  if (write_text(w, s->text, s->text_room, &needed) != 0)
    ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("%s: out of memory", name)));
  if (needed > s->text_room) {
    /* Written again into room enough for it; the result is the same. */
    char *larger = MemoryContextAlloc(s->context, needed + 1);
    pfree(s->text);
    s->text = larger;
    s->text_room = needed;
    if (write_text(w, s->text, s->text_room, &needed) != 0 || needed > s->text_room)
      ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("%s: out of memory", name)));
  }
  s->text[needed] = '\0';
  return DirectFunctionCall1(jsonb_in, CStringGetDatum(s->text));
}

/* The answer of the tool's JSON reader for the object's text. */
static Datum from_text(JsonState *s, Jsonb *in, JsonWriter writer, const char *name) {
  Writing w = {0};
  w.from_text = writer;
  w.json = JsonbToCString(NULL, &in->root, VARSIZE(in));
  w.len = strlen(w.json);
  return written_jsonb(s, &w, name);
}

/* The row price writes for the claim in, as jsonb. */
static Datum priced_json(JsonState *s, Jsonb *in, const char *name) {
  JsonClaim claim;

  claim.values = s->values;
  if (json_claim_read(in, &claim)) {
    Jsonb *row;
    if (kvpay_pg_price(claim.values, &s->priced) != 0)
      ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("%s: %s", name, s->priced.error)));
    row = json_priced_row(&claim, &s->priced);
    if (row != NULL) return JsonbPGetDatum(row);
  }
  return from_text(s, in, kvpay_pg_price_json, name);
}

PG_FUNCTION_INFO_V1(kvpay_sql_price_json);
Datum kvpay_sql_price_json(PG_FUNCTION_ARGS) {
  return priced_json(json_state(fcinfo), PG_GETARG_JSONB_P(0), "kvpay.price_json");
}

/* kvpay.price_json_array(jsonb) RETURNS SETOF jsonb: each element of an
 * array priced as kvpay.price_json prices it, in the array's order; an
 * element that is no object gives its error row, as price_json does. One
 * element is priced per call, in the caller's memory for one row, so that
 * the memory of a call is that of the array, whatever its length. */
typedef struct BatchState {
  JsonbIterator *it; /* over the array, NULL at its end */
  JsonState *s;
} BatchState;

PG_FUNCTION_INFO_V1(kvpay_sql_price_json_array);
Datum kvpay_sql_price_json_array(PG_FUNCTION_ARGS) {
  static const char name[] = "kvpay.price_json_array";
  FuncCallContext *call;
  BatchState *batch;
  MemoryContext old;
  JsonbValue v;
  JsonbIteratorToken token = WJB_DONE;

  if (SRF_IS_FIRSTCALL()) {
    Jsonb *in;
    call = SRF_FIRSTCALL_INIT();
    old = MemoryContextSwitchTo(call->multi_call_memory_ctx);
    in = PG_GETARG_JSONB_P_COPY(0);
    if (!JB_ROOT_IS_ARRAY(in) || JB_ROOT_IS_SCALAR(in))
      ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                      errmsg("%s takes a JSON array of claims", name),
                      errhint("For one claim, use kvpay.price_json.")));
    batch = palloc(sizeof(BatchState));
    batch->it = JsonbIteratorInit(&in->root);
    batch->s = json_state_in(call->multi_call_memory_ctx);
    call->user_fctx = batch;
    MemoryContextSwitchTo(old);
  }
  call = SRF_PERCALL_SETUP();
  batch = call->user_fctx;
  /* (The iterator's own memory lasts as long as it.) */
  old = MemoryContextSwitchTo(call->multi_call_memory_ctx);
  while (batch->it != NULL && (token = JsonbIteratorNext(&batch->it, &v, true)) != WJB_ELEM)
    ;
  MemoryContextSwitchTo(old);
  if (token != WJB_ELEM) SRF_RETURN_DONE(call);
  SRF_RETURN_NEXT(call, priced_json(batch->s, JsonbValueToJsonb(&v), name));
}

/* The explanation of claim as jsonb (NULL as json_explanation gives it),
 * its parts asked for again with room enough when they did not fit. */
static Jsonb *explanation_jsonb(JsonState *s, const JsonClaim *claim, const char *name) {
  kvpay_pg_explanation *e = &s->explanation;
  const kvpay_pg_text *id = claim->has_id ? &claim->id : NULL;
  bool fits;

  if (kvpay_pg_explain_parts(claim->values, id, e) != 0)
    ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("%s: %s", name, e->result.error)));
  fits = e->part_count <= e->part_room && e->byte_count <= e->byte_room;
  if (!fits) {
    /* Priced again into room enough for it; the result is the same. */
    explanation_room(s, Max(e->part_count, e->part_room), Max(e->byte_count, e->byte_room));
    if (kvpay_pg_explain_parts(claim->values, id, e) != 0 || e->part_count > e->part_room ||
        e->byte_count > e->byte_room)
      ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("%s: out of memory", name)));
  }
  return json_explanation(claim, e);
}

/* explanation_jsonb's answer built in the scratch memory, and copied into
 * the caller's. */
static Jsonb *explanation_copy(JsonState *s, const JsonClaim *claim, const char *name) {
  MemoryContext caller = MemoryContextSwitchTo(s->scratch);
  Jsonb *built, *answer = NULL;

  MemoryContextReset(s->scratch);
  built = explanation_jsonb(s, claim, name);
  MemoryContextSwitchTo(caller);
  if (built != NULL) {
    answer = palloc(VARSIZE(built));
    memcpy(answer, built, VARSIZE(built));
  }
  return answer;
}

PG_FUNCTION_INFO_V1(kvpay_sql_explain);
Datum kvpay_sql_explain(PG_FUNCTION_ARGS) {
  static const char name[] = "kvpay.explain";
  Jsonb *in = PG_GETARG_JSONB_P(0);
  JsonState *s = json_state(fcinfo);
  JsonClaim claim;

  claim.values = s->values;
  if (json_claim_read(in, &claim)) {
    Jsonb *answer = explanation_copy(s, &claim, name);
    Writing w = {0};
    if (answer != NULL) PG_RETURN_JSONB_P(answer);
    w.from_claim = kvpay_pg_explain_values;
    w.claim = &claim;
    return written_jsonb(s, &w, name);
  }
  return from_text(s, in, kvpay_pg_explain, name);
}
