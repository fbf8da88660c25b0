/*
 * A claim's JSON object read from its jsonb, and the priced row built as
 * jsonb, without the text of either: the keys' values are handed to the
 * routine as a row's column values are, and the figures become numerics
 * as kvpay.price writes them. The jsonb of a figure is the numeric that
 * reading the tool's text would give (the text's digits, at its scale).
 */
#include "json_claim.h"

#include "utils/builtins.h"
#include "utils/numeric.h"

#include "numeric_figure.h"
#include "numeric_text.h"

/* Room for a number's text; a longer one is numeric_out's. */
#define NUMBER_ROOM 64

/* The claim column named by the len bytes at name, or -1. */
static int input_named(const char *name, int len) {
  size_t i;
  for (i = 0; i < kvpay_pg_input_count(); ++i) {
    const char *column = kvpay_pg_input_column(i);
    if (strncmp(column, name, len) == 0 && column[len] == '\0') return (int)i;
  }
  return -1;
}

static bool is_id(const JsonbValue *key) {
  const char *id = kvpay_pg_id_column();
  return strncmp(id, key->val.string.val, key->val.string.len) == 0 &&
         id[key->val.string.len] == '\0';
}

static kvpay_pg_text text_of(const JsonbValue *v) {
  kvpay_pg_text t;
  /* (Never a null pointer, which is no text: an empty string is one.) */
  t.data = v->val.string.len > 0 ? v->val.string.val : "";
  t.len = (size_t)v->val.string.len;
  return t;
}

/* A scalar value as a claim value; false for a boolean, which is no plain
 * value. */
static bool scalar_value(const JsonbValue *v, kvpay_pg_value *out) {
  switch (v->type) {
    case jbvNull:
      out->kind = KVPAY_PG_ABSENT;
      return true;
    case jbvString:
      out->kind = KVPAY_PG_TEXT;
      out->text = text_of(v);
      return true;
    case jbvNumeric:
      out->kind = KVPAY_PG_NUMBER;
      out->text =
          numeric_value_text(NumericGetDatum(v->val.numeric), palloc(NUMBER_ROOM), NUMBER_ROOM);
      return true;
    default:
      return false;
  }
}

/* The array whose start *v is, read to its end: a list of codes when every
 * element is a string. */
static bool list_value(JsonbIterator **it, JsonbValue *v, kvpay_pg_value *out) {
  kvpay_pg_text *items = palloc(sizeof(kvpay_pg_text) * Max(v->val.array.nElems, 1));
  JsonbIteratorToken token;
  size_t n = 0;
  if (v->val.array.rawScalar) return false;
  while ((token = JsonbIteratorNext(it, v, false)) == WJB_ELEM) {
    if (v->type != jbvString) return false;
    items[n++] = text_of(v);
  }
  if (token != WJB_END_ARRAY) return false;
  out->kind = KVPAY_PG_LIST;
  out->items = items;
  out->count = n;
  return true;
}

bool json_claim_read(Jsonb *in, JsonClaim *claim) {
  JsonbIterator *it;
  JsonbValue v;
  JsonbIteratorToken token;
  size_t i;

  if (!JB_ROOT_IS_OBJECT(in)) return false;
  for (i = 0; i < kvpay_pg_input_count(); ++i) claim->values[i].kind = KVPAY_PG_ABSENT;
  claim->has_id = false;
  it = JsonbIteratorInit(&in->root);
  if (JsonbIteratorNext(&it, &v, false) != WJB_BEGIN_OBJECT) return false;
  while ((token = JsonbIteratorNext(&it, &v, false)) == WJB_KEY) {
    const bool id = is_id(&v);
    const int input = id ? -1 : input_named(v.val.string.val, v.val.string.len);
    if (!id && input < 0) return false;
    token = JsonbIteratorNext(&it, &v, false);
    if (id) {
      if (token != WJB_VALUE || v.type != jbvString) return false;
      claim->has_id = true;
      claim->id = text_of(&v);
    } else if (token == WJB_VALUE) {
      if (!scalar_value(&v, &claim->values[input])) return false;
    } else if (token != WJB_BEGIN_ARRAY || !list_value(&it, &v, &claim->values[input]))
      return false;
  }
  return token == WJB_END_OBJECT;
}

static void push_key(JsonbParseState **state, const char *key) {
  JsonbValue v;
  v.type = jbvString;
  v.val.string.val = (char *)key;
  v.val.string.len = (int)strlen(key);
  pushJsonbValue(state, WJB_KEY, &v);
}

static void push_string(JsonbParseState **state, const char *text, size_t len) {
  JsonbValue v;
  v.type = jbvString;
  v.val.string.val = (char *)text;
  v.val.string.len = (int)len;
  pushJsonbValue(state, WJB_VALUE, &v);
}

Jsonb *json_priced_row(const JsonClaim *claim, const kvpay_pg_priced *priced) {
  JsonbParseState *state = NULL;
  JsonbValue v, *row;
  size_t i;

  if (priced->read && priced->error[0] != '\0') return NULL;
  pushJsonbValue(&state, WJB_BEGIN_OBJECT, NULL);
  push_key(&state, kvpay_pg_id_column());
  if (claim->has_id)
    push_string(&state, claim->id.data, claim->id.len);
  else {
    v.type = jbvNull;
    pushJsonbValue(&state, WJB_VALUE, &v);
  }
  if (!priced->read) {
    push_key(&state, "error");
    push_string(&state, priced->error, strlen(priced->error));
    return JsonbValueToJsonb(pushJsonbValue(&state, WJB_END_OBJECT, NULL));
  }
  push_key(&state, "return_code");
  push_string(&state, priced->return_code, strlen(priced->return_code));
  push_key(&state, "outcome");
  push_string(&state, priced->outcome, strlen(priced->outcome));
  for (i = 0; i < kvpay_pg_output_count(); ++i) {
    const char *text = priced->figures + priced->start[i];
    if (priced->len[i] < 0) continue;
    push_key(&state, kvpay_pg_output_column(i));
    if (kvpay_pg_output_is_text(i)) {
      push_string(&state, text, (size_t)priced->len[i]);
      continue;
    }
    v.type = jbvNumeric;
    v.val.numeric =
        DatumGetNumeric(numeric_figure_value(text, priced->len[i], numeric_figure_typmod(i)));
    pushJsonbValue(&state, WJB_VALUE, &v);
  }
  row = pushJsonbValue(&state, WJB_END_OBJECT, NULL);
  return JsonbValueToJsonb(row);
}
