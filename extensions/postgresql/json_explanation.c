/*
 * The parts of an explanation made into a tree of jsonb values, which
 * JsonbValueToJsonb writes as jsonb: each number the numeric of its units
 * at its scale (which numeric_in makes of its decimal text), each text a string,
 * the result the priced row of json_claim.c. Each object's members are put
 * in the order jsonb keeps keys in (shorter first, then by their bytes),
 * and of a key given twice the last is kept, as jsonb_in does for the
 * text. The tree's pairs, elements and numbers are taken one after the
 * other from blocks small enough for the memory context to serve from its
 * own blocks (larger ones it asks the system for, and gives back when it
 * is emptied).
 */
#include "json_explanation.h"

#include "utils/numeric.h"

#include "numeric_figure.h"

/* By part, for each object or array opened: the number of values directly
 * in it. */
static int *member_counts(const kvpay_pg_explanation *e) {
  int *counts = palloc0(sizeof(int) * e->part_count);
  size_t *open = palloc(sizeof(size_t) * (e->part_count + 1));
  int depth = 0;
  size_t i;
  for (i = 0; i < e->part_count; ++i) {
    const int kind = e->parts[i].kind;
    if (kind == KVPAY_PG_PART_CLOSE) {
      --depth;
      continue;
    }
    if (depth > 0) ++counts[open[depth - 1]];
    if (kind == KVPAY_PG_PART_OBJECT || kind == KVPAY_PG_PART_ARRAY) open[depth++] = i;
  }
  return counts;
}

static int key_compare(const JsonbValue *a, const JsonbValue *b) {
  if (a->val.string.len != b->val.string.len) return a->val.string.len < b->val.string.len ? -1 : 1;
  return memcmp(a->val.string.val, b->val.string.val, a->val.string.len);
}

/* The pairs in jsonb's order, of equal keys only the last; returns their
 * count. (Sorted by insertion, which keeps equal keys in their order: the
 * objects are small, or given in that order already.) */
static int ordered_pairs(JsonbPair *pairs, int count) {
  int i, j, kept = 0;
  for (i = 1; i < count; ++i) {
    const JsonbPair p = pairs[i];
    for (j = i; j > 0 && key_compare(&pairs[j - 1].key, &p.key) > 0; --j) pairs[j] = pairs[j - 1];
    pairs[j] = p;
  }
  for (i = 0; i < count; ++i) {
    if (i + 1 < count && key_compare(&pairs[i].key, &pairs[i + 1].key) == 0) continue;
    pairs[kept++] = pairs[i];
  }
  return kept;
}

static void string_value(JsonbValue *v, const kvpay_pg_text *text) {
  v->type = jbvString;
  v->val.string.val = (char *)text->data;
  v->val.string.len = (int)text->len;
}

/* Room for the tree: the rest of the block taken last. */
typedef struct Room {
  char *at;
  size_t left;
} Room;

enum { ROOM_BLOCK = 8000 };

static void *room_take(Room *room, size_t size) {
  void *taken;
  size = MAXALIGN(size);
  if (size > room->left) {
    room->left = Max(size, (size_t)ROOM_BLOCK);
    room->at = palloc(room->left);
  }
  taken = room->at;
  room->at += size;
  room->left -= size;
  return taken;
}

typedef struct Building {
  const kvpay_pg_explanation *e;
  const int *counts; /* member_counts(e) */
  const JsonClaim *claim;
  size_t at; /* the next part */
  Room room;
} Building;

/* The value of the part at b->at, with all it holds: b->at moves past
 * them. */
static void part_value(Building *b, JsonbValue *v) {
  const size_t at = b->at++;
  const kvpay_pg_part *part = &b->e->parts[at];
  JsonbParseState *state = NULL;
  int i, n;

  switch (part->kind) {
    case KVPAY_PG_PART_OBJECT:
      n = b->counts[at];
      v->type = jbvObject;
      v->val.object.pairs = room_take(&b->room, sizeof(JsonbPair) * n);
      for (i = 0; i < n; ++i) {
        JsonbPair *pair = &v->val.object.pairs[i];
        string_value(&pair->key, &b->e->parts[b->at].key);
        pair->order = (uint32)i;
        part_value(b, &pair->value);
      }
      v->val.object.nPairs = ordered_pairs(v->val.object.pairs, n);
      ++b->at; /* its close */
      return;
    case KVPAY_PG_PART_ARRAY:
      n = b->counts[at];
      v->type = jbvArray;
      v->val.array.rawScalar = false;
      v->val.array.nElems = n;
      v->val.array.elems = room_take(&b->room, sizeof(JsonbValue) * n);
      for (i = 0; i < n; ++i) part_value(b, &v->val.array.elems[i]);
      ++b->at;
      return;
    case KVPAY_PG_PART_RESULT:
      /* (Checked before: the row can be built.) */
      *v = *json_push_priced_row(&state, b->claim, &b->e->result);
      return;
    case KVPAY_PG_PART_TEXT:
      string_value(v, &part->text);
      return;
    case KVPAY_PG_PART_NUMBER:
      v->type = jbvNumeric;
      v->val.numeric = numeric_figure_units_at(room_take(&b->room, NUMERIC_FIGURE_VALUE_ROOM),
                                               part->units, part->scale);
      return;
    default:
      v->type = jbvNull;
      return;
  }
}

Jsonb *json_explanation(const JsonClaim *claim, const kvpay_pg_explanation *explanation) {
  const kvpay_pg_priced *result = &explanation->result;
  Building b;
  JsonbValue document;

  if (!result->read) return json_priced_row(claim, result);
  if (result->error[0] != '\0' || explanation->part_count == 0) return NULL;
  b.e = explanation;
  b.counts = member_counts(explanation);
  b.claim = claim;
  b.at = 0;
  b.room.at = NULL;
  b.room.left = 0;
  part_value(&b, &document);
  return JsonbValueToJsonb(&document);
}
