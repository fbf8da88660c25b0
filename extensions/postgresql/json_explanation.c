/*
 * The parts of an explanation pushed in turn as jsonb values: each number
 * the numeric of its decimal text at its scale (as numeric_in reads it),
 * each text a string, the result the priced row of json_claim.c. The
 * object's keys are ordered and kept unique by pushJsonbValue, as jsonb_in
 * does for the text.
 */
#include "json_explanation.h"

#include "utils/numeric.h"

#include "numeric_figure.h"

/* The typmod of a number of that scale: no fewer digits than a 64-bit
 * integer's, at the scale it has. */
static int32 number_typmod(int scale) { return ((NUMERIC_MAX_PRECISION << 16) | scale) + VARHDRSZ; }

static void push_key(JsonbParseState **state, const kvpay_pg_text *key) {
  JsonbValue v;
  v.type = jbvString;
  v.val.string.val = (char *)key->data;
  v.val.string.len = (int)key->len;
  pushJsonbValue(state, WJB_KEY, &v);
}

Jsonb *json_explanation(const JsonClaim *claim, const kvpay_pg_explanation *explanation) {
  const kvpay_pg_priced *result = &explanation->result;
  JsonbParseState *state = NULL;
  JsonbValue *document = NULL;
  bool *in_array; /* by depth: whether what is open there is an array */
  int depth = 0;
  size_t i;

  if (!result->read) return json_priced_row(claim, result);
  if (result->error[0] != '\0') return NULL;
  in_array = palloc(sizeof(bool) * (explanation->part_count + 1));
  for (i = 0; i < explanation->part_count; ++i) {
    const kvpay_pg_part *part = &explanation->parts[i];
    const bool element = depth > 0 && in_array[depth - 1];
    JsonbValue v;
    if (part->kind == KVPAY_PG_PART_CLOSE) {
      --depth;
      document = pushJsonbValue(&state, in_array[depth] ? WJB_END_ARRAY : WJB_END_OBJECT, NULL);
      continue;
    }
    if (depth > 0 && !element) push_key(&state, &part->key);
    switch (part->kind) {
      case KVPAY_PG_PART_OBJECT:
      case KVPAY_PG_PART_ARRAY:
        in_array[depth++] = part->kind == KVPAY_PG_PART_ARRAY;
        pushJsonbValue(&state, in_array[depth - 1] ? WJB_BEGIN_ARRAY : WJB_BEGIN_OBJECT, NULL);
        continue;
      case KVPAY_PG_PART_RESULT:
        (void)json_push_priced_row(&state, claim, result);
        continue;
      case KVPAY_PG_PART_TEXT:
        v.type = jbvString;
        v.val.string.val = (char *)part->text.data;
        v.val.string.len = (int)part->text.len;
        break;
      case KVPAY_PG_PART_NUMBER:
        v.type = jbvNumeric;
        v.val.numeric = DatumGetNumeric(
            numeric_figure_value(part->text.data, (int)part->text.len, number_typmod(part->scale)));
        break;
      default:
        v.type = jbvNull;
        break;
    }
    pushJsonbValue(&state, element ? WJB_ELEM : WJB_VALUE, &v);
  }
  return JsonbValueToJsonb(document);
}
