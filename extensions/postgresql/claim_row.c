/*
 * Reading a row value as a claim. Attributes are matched by name to the
 * claim columns; others are ignored, and a claim column that no attribute
 * supplies is blank, as NULL is; a row of no claim column at all is
 * refused. Each value is handed over as the readers
 * of the tool hand over theirs (text, number or list), so that one set of
 * rules, the tool's, decides what is accepted:
 *   text, varchar, char       text (char(n) without its trailing blanks)
 *   smallint, integer, bigint, numeric
 *                             number, as decimal text
 *   date                      YYYYMMDD, for the date fields only
 *   text[], varchar[], char[] a list of codes
 * real and double precision are refused: binary floating point cannot hold
 * an amount exactly. Any other type is refused, naming the column.
 */
#include "claim_row.h"

#include "catalog/pg_type.h"
#include "datatype/timestamp.h"
#include "utils/array.h"
#include "utils/builtins.h"
#include "utils/date.h"
#include "utils/datetime.h"
#include "utils/lsyscache.h"
#include "utils/numeric.h"

#include "numeric_text.h"

enum Rule {
  RULE_NONE,
  RULE_TEXT,
  RULE_BPCHAR,
  RULE_INT2,
  RULE_INT4,
  RULE_INT8,
  RULE_NUMERIC,
  RULE_DATE,
  RULE_LIST
};

int claim_column_of(Form_pg_attribute attr) {
  size_t i;
  if (attr->attisdropped) return -1;
  for (i = 0; i < kvpay_pg_input_count(); ++i)
    if (strcmp(kvpay_pg_input_column(i), NameStr(attr->attname)) == 0) return (int)i;
  return -1;
}

/* The rule for a column of type `type`, or RULE_NONE with *why set. */
static int rule_of(Oid type, int input, const char **why) {
  switch (getBaseType(type)) {
    case TEXTOID:
    case VARCHAROID:
      return RULE_TEXT;
    case BPCHAROID:
      return RULE_BPCHAR;
    case INT2OID:
      return RULE_INT2;
    case INT4OID:
      return RULE_INT4;
    case INT8OID:
      return RULE_INT8;
    case NUMERICOID:
      return RULE_NUMERIC;
    case DATEOID:
      if (kvpay_pg_input_is_date((size_t)input)) return RULE_DATE;
      *why = "a date column for a field that is not a date";
      return RULE_NONE;
    case TEXTARRAYOID:
    case VARCHARARRAYOID:
    case BPCHARARRAYOID:
      return RULE_LIST;
    case FLOAT4OID:
    case FLOAT8OID:
      *why = "binary floating point cannot hold an amount exactly; use numeric";
      return RULE_NONE;
    default:
      *why = NULL;
      return RULE_NONE;
  }
}

/* The rule for attr as the value of claim column `input`; RULE_NONE, with
 * *refusal saying why (palloc'd), when its type cannot supply one. */
static int column_rule(Form_pg_attribute attr, int input, char **refusal) {
  const char *why = NULL;
  const int rule = rule_of(attr->atttypid, input, &why);
  *refusal = NULL;
  if (rule == RULE_NONE)
    *refusal = why != NULL ? psprintf("%s is refused: %s", format_type_be(attr->atttypid), why)
                           : psprintf("%s is not accepted for a claim column",
                                      format_type_be(attr->atttypid));
  return rule;
}

char *claim_column_refusal(Form_pg_attribute attr, int input) {
  char *refusal;
  column_rule(attr, input, &refusal);
  return refusal;
}

ClaimRowMap *claim_row_map(TupleDesc desc) {
  ClaimRowMap *map = palloc0(sizeof(ClaimRowMap));
  bool *supplied = palloc0(sizeof(bool) * kvpay_pg_input_count());
  bool any = false;
  int i;

  map->natts = desc->natts;
  map->input = palloc(sizeof(int) * (desc->natts + 1));
  map->rule = palloc(sizeof(int) * (desc->natts + 1));
  for (i = 0; i < desc->natts; ++i) {
    Form_pg_attribute attr = TupleDescAttr(desc, i);
    const char *name = NameStr(attr->attname);
    const int input = claim_column_of(attr);
    char *refusal;

    map->input[i] = input;
    map->rule[i] = RULE_NONE;
    if (input < 0 || map->refusal != NULL) continue;
    any = true;
    if (supplied[input]) {
      map->refusal = psprintf("%s: %s", name, CLAIM_COLUMN_TWICE);
      continue;
    }
    supplied[input] = true;
    map->rule[i] = column_rule(attr, input, &refusal);
    if (refusal != NULL) {
      map->refusal = psprintf("%s: %s", name, refusal);
      pfree(refusal);
    }
  }
  /* A row of none of the claim columns would be priced as a blank claim:
   * its columns are misnamed, or it is not a claim at all. */
  if (!any)
    map->refusal = pstrdup(
        "no column of the row is a claim column (kvpay.check lists the claim columns it lacks "
        "and the columns it holds that no claim column matches)");
  pfree(supplied);
  return map;
}

void claim_row_map_free(ClaimRowMap *map) {
  pfree(map->input);
  pfree(map->rule);
  if (map->refusal != NULL) pfree(map->refusal);
  pfree(map);
}

static kvpay_pg_text text_of(Datum d) {
  text *t = DatumGetTextPP(d);
  kvpay_pg_text out;
  out.data = VARDATA_ANY(t);
  out.len = VARSIZE_ANY_EXHDR(t);
  return out;
}

/* char(n) pads with blanks that are no part of the value. */
static kvpay_pg_text without_padding(kvpay_pg_text t) {
  while (t.len > 0 && t.data[t.len - 1] == ' ') --t.len;
  return t;
}

/* Room for the text of a number or a date read from the row: any integer,
 * and a numeric of up to 58 digits (a longer one goes to numeric_out). */
#define VALUE_ROOM 64

static kvpay_pg_text number_text(char *room, int64 v) {
  kvpay_pg_text out;
  out.len = (size_t)pg_lltoa(v, room);
  out.data = room;
  return out;
}

/* YYYYMMDD for years 1 to 9999; other dates as the server writes them in
 * ISO style (a year before 1 as its year BC), which the date rule refuses
 * with its message. */
static kvpay_pg_text date_text(char *room, DateADT d) {
  kvpay_pg_text out;
  int year, month, day;
  if (DATE_NOT_FINITE(d)) {
    strlcpy(room, DATE_IS_NOBEGIN(d) ? "-infinity" : "infinity", VALUE_ROOM);
  } else {
    j2date(d + POSTGRES_EPOCH_JDATE, &year, &month, &day);
    if (year >= 1 && year <= 9999) {
      int digits = year * 10000 + month * 100 + day, i;
      for (i = 7; i >= 0; --i, digits /= 10) room[i] = (char)('0' + digits % 10);
      room[8] = '\0';
    } else if (year < 1)
      snprintf(room, VALUE_ROOM, "%04d-%02d-%02d BC", 1 - year, month, day);
    else
      snprintf(room, VALUE_ROOM, "%d-%02d-%02d", year, month, day);
  }
  out.data = room;
  out.len = strlen(room);
  return out;
}

static void list_of(Datum d, kvpay_pg_value *out) {
  ArrayType *array = DatumGetArrayTypeP(d);
  Datum *elements;
  bool *element_nulls;
  int count, i;
  kvpay_pg_text *items;

  deconstruct_array(array, ARR_ELEMTYPE(array), -1, false, TYPALIGN_INT, &elements, &element_nulls,
                    &count);
  items = palloc(sizeof(kvpay_pg_text) * (count + 1));
  for (i = 0; i < count; ++i) {
    items[i].data = NULL;
    items[i].len = 0;
    if (!element_nulls[i]) items[i] = text_of(elements[i]);
  }
  out->items = items;
  out->count = (size_t)count;
}

void claim_row_values(ClaimRowMap *map, const Datum *values, const bool *nulls,
                      kvpay_pg_value *out) {
  size_t n = kvpay_pg_input_count();
  size_t k;
  int i;
  /* One room per attribute for the texts of numbers and dates. */
  char *rooms = palloc(VALUE_ROOM * (Size)Max(map->natts, 1));

  for (k = 0; k < n; ++k) {
    out[k].kind = KVPAY_PG_ABSENT;
    out[k].text.data = NULL;
    out[k].text.len = 0;
    out[k].items = NULL;
    out[k].count = 0;
  }
  for (i = 0; i < map->natts; ++i) {
    kvpay_pg_value *v;
    if (map->input[i] < 0 || nulls[i]) continue;
    v = &out[map->input[i]];
    switch (map->rule[i]) {
      case RULE_TEXT:
        v->kind = KVPAY_PG_TEXT;
        v->text = text_of(values[i]);
        break;
      case RULE_BPCHAR:
        v->kind = KVPAY_PG_TEXT;
        v->text = without_padding(text_of(values[i]));
        break;
      case RULE_INT2:
        v->kind = KVPAY_PG_NUMBER;
        v->text = number_text(rooms + VALUE_ROOM * i, DatumGetInt16(values[i]));
        break;
      case RULE_INT4:
        v->kind = KVPAY_PG_NUMBER;
        v->text = number_text(rooms + VALUE_ROOM * i, DatumGetInt32(values[i]));
        break;
      case RULE_INT8:
        v->kind = KVPAY_PG_NUMBER;
        v->text = number_text(rooms + VALUE_ROOM * i, DatumGetInt64(values[i]));
        break;
      case RULE_NUMERIC:
        v->kind = KVPAY_PG_NUMBER;
        v->text = numeric_value_text(values[i], rooms + VALUE_ROOM * i, VALUE_ROOM);
        break;
      case RULE_DATE:
        v->kind = KVPAY_PG_TEXT;
        v->text = date_text(rooms + VALUE_ROOM * i, DatumGetDateADT(values[i]));
        break;
      case RULE_LIST:
        v->kind = KVPAY_PG_LIST;
        list_of(values[i], v);
        break;
      default:
        break;
    }
  }
}
