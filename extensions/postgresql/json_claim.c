/*
 * A claim's JSON object read from its jsonb, and the priced row built as
 * jsonb, without the text of either: the keys' values are handed to the
 * routine as a row's column values are, and the figures become numerics
 * as kvpay.price writes them. The jsonb of a figure is the numeric that
 * reading the tool's text would give (the text's digits, at its scale).
 */
#include "json_claim.h"

#include "utils/builtins.h"
#include "utils/memutils.h"
#include "utils/numeric.h"

#include "numeric_figure.h"
#include "numeric_text.h"

/* Room for a number's text; a longer one is numeric_out's. */
#define NUMBER_ROOM 64

/* A key of an object, and what it names: a claim column or an output
 * (its index), or one of the KEY_* below. */
typedef struct Key {
  const char *name;
  int len;
  int index;
  bool text;    /* an output: shown as text (else a figure) */
  int32 typmod; /* a figure: its numeric's */
} Key;

enum { KEY_ID = -1, KEY_RETURN_CODE = -2, KEY_OUTCOME = -3 };

/* The keys in the order a jsonb object holds them (shorter first, then by
 * their bytes), so that a claim's keys are matched in one pass and a
 * priced row's are pushed in order (pushJsonbValue's sort then finds them
 * sorted). Made once per process: they are the layout's. */
typedef struct KeyOrder {
  Key *keys;
  int count;
} KeyOrder;

static int key_order(const void *a, const void *b) {
  const Key *x = a, *y = b;
  if (x->len != y->len) return x->len < y->len ? -1 : 1;
  return memcmp(x->name, y->name, x->len);
}

static void add_key(KeyOrder *order, const char *name, int index) {
  Key *k = &order->keys[order->count++];
  k->name = name;
  k->len = (int)strlen(name);
  k->index = index;
  k->text = false;
  k->typmod = -1;
}

static const KeyOrder *claim_keys(void) {
  static KeyOrder order;
  size_t i;
  if (order.keys != NULL) return &order;
  order.keys = MemoryContextAlloc(TopMemoryContext, sizeof(Key) * (kvpay_pg_input_count() + 1));
  add_key(&order, kvpay_pg_id_column(), KEY_ID);
  for (i = 0; i < kvpay_pg_input_count(); ++i) add_key(&order, kvpay_pg_input_column(i), (int)i);
  qsort(order.keys, order.count, sizeof(Key), key_order);
  return &order;
}

static const KeyOrder *priced_keys(void) {
  static KeyOrder order;
  size_t i;
  if (order.keys != NULL) return &order;
  order.keys = MemoryContextAlloc(TopMemoryContext, sizeof(Key) * (kvpay_pg_output_count() + 3));
  add_key(&order, kvpay_pg_id_column(), KEY_ID);
  add_key(&order, "return_code", KEY_RETURN_CODE);
  add_key(&order, "outcome", KEY_OUTCOME);
  for (i = 0; i < kvpay_pg_output_count(); ++i) {
    add_key(&order, kvpay_pg_output_column(i), (int)i);
    order.keys[order.count - 1].text = kvpay_pg_output_is_text(i) != 0;
    order.keys[order.count - 1].typmod = numeric_figure_typmod(i);
  }
  qsort(order.keys, order.count, sizeof(Key), key_order);
  return &order;
}

/* What key names, looked for from *at on in order (the keys of an object
 * come in that order); KEY_ID, an index, or -4 when it is no key of
 * order. */
static int key_index(const KeyOrder *order, int *at, const JsonbValue *key) {
  Key k;
  int c = 1;
  k.name = key->val.string.val;
  k.len = key->val.string.len;
  while (*at < order->count && (c = key_order(&order->keys[*at], &k)) < 0) ++*at;
  return c == 0 ? order->keys[*at].index : -4;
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
  const KeyOrder *keys = claim_keys();
  JsonbIterator *it;
  JsonbValue v;
  JsonbIteratorToken token;
  int at = 0;
  size_t i;

  if (!JB_ROOT_IS_OBJECT(in)) return false;
  for (i = 0; i < kvpay_pg_input_count(); ++i) claim->values[i].kind = KVPAY_PG_ABSENT;
  claim->has_id = false;
  it = JsonbIteratorInit(&in->root);
  if (JsonbIteratorNext(&it, &v, false) != WJB_BEGIN_OBJECT) return false;
  while ((token = JsonbIteratorNext(&it, &v, false)) == WJB_KEY) {
    const int input = key_index(keys, &at, &v);
    if (input < KEY_ID) return false;
    token = JsonbIteratorNext(&it, &v, false);
    if (input == KEY_ID) {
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

static void push_key(JsonbParseState **state, const char *key, int len) {
  JsonbValue v;
  v.type = jbvString;
  v.val.string.val = (char *)key;
  v.val.string.len = len;
  pushJsonbValue(state, WJB_KEY, &v);
}

static void push_string(JsonbParseState **state, const char *text, size_t len) {
  JsonbValue v;
  v.type = jbvString;
  v.val.string.val = (char *)text;
  v.val.string.len = (int)len;
  pushJsonbValue(state, WJB_VALUE, &v);
}

static void push_id(JsonbParseState **state, const JsonClaim *claim) {
  JsonbValue v;
  push_key(state, kvpay_pg_id_column(), (int)strlen(kvpay_pg_id_column()));
  if (claim->has_id) {
    push_string(state, claim->id.data, claim->id.len);
    return;
  }
  v.type = jbvNull;
  pushJsonbValue(state, WJB_VALUE, &v);
}

JsonbValue *json_push_priced_row(JsonbParseState **state, const JsonClaim *claim,
                                 const kvpay_pg_priced *priced) {
  const KeyOrder *keys = priced_keys();
  JsonbValue v;
  int k;

  if (priced->read && priced->error[0] != '\0') return NULL;
  pushJsonbValue(state, WJB_BEGIN_OBJECT, NULL);
  if (!priced->read) {
    /* ("id" comes before "error".) */
    push_id(state, claim);
    push_key(state, "error", 5);
    push_string(state, priced->error, strlen(priced->error));
    return pushJsonbValue(state, WJB_END_OBJECT, NULL);
  }
  for (k = 0; k < keys->count; ++k) {
    const Key *key = &keys->keys[k];
    const int i = key->index;
    const char *text;
    switch (i) {
      case KEY_ID:
        push_id(state, claim);
        continue;
      case KEY_RETURN_CODE:
        push_key(state, key->name, key->len);
        push_string(state, priced->return_code, strlen(priced->return_code));
        continue;
      case KEY_OUTCOME:
        push_key(state, key->name, key->len);
        push_string(state, priced->outcome, strlen(priced->outcome));
        continue;
      default:
        break;
    }
    if (priced->len[i] < 0) continue;
    text = priced->figures + priced->start[i];
    push_key(state, key->name, key->len);
    if (key->text) {
      push_string(state, text, (size_t)priced->len[i]);
      continue;
    }
    v.type = jbvNumeric;
    v.val.numeric = DatumGetNumeric(numeric_figure_value(text, priced->len[i], key->typmod));
    pushJsonbValue(state, WJB_VALUE, &v);
  }
  return pushJsonbValue(state, WJB_END_OBJECT, NULL);
}

Jsonb *json_priced_row(const JsonClaim *claim, const kvpay_pg_priced *priced) {
  JsonbParseState *state = NULL;
  JsonbValue *row = json_push_priced_row(&state, claim, priced);
  return row != NULL ? JsonbValueToJsonb(row) : NULL;
}
