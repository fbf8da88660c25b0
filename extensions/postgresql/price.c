/*
 * kvpay.price(claim anyelement) RETURNS kvpay.priced: one row value priced
 * as a claim. A row that cannot be read gives its reason in `error` and
 * NULL figures; no claim data raises an error. kvpay.total_payment(claim)
 * and kvpay.return_code(claim) give one figure of it, without the row. What a call keeps between
 * rows is only what the row type and the result type decide (the matching of
 * attributes and columns); each row's values live in a memory context that
 * is emptied at the start of the next row.
 */
#include "postgres.h"

#include "access/htup_details.h"
#include "catalog/pg_type.h"
#include "fmgr.h"
#include "funcapi.h"
#include "utils/builtins.h"
#include "utils/lsyscache.h"
#include "utils/memutils.h"
#include "utils/typcache.h"

#include "claim_row.h"
#include "glue.h"
#include "numeric_figure.h"

/* Where a column of kvpay.priced takes its value from. */
enum { FROM_RETURN_CODE = -1, FROM_OUTCOME = -2, FROM_ERROR = -3, FROM_NOTHING = -4 };

typedef struct PriceState {
  MemoryContext rows; /* one row's values; emptied for each row */
  ClaimRowMap *map;   /* for the last row type seen */
  TupleDesc row_desc; /* of that row type */
  uint64 row_desc_id; /* the type cache's identifier of that description */
  Datum *row_values;
  bool *row_nulls;
  int row_room;
  kvpay_pg_value *inputs;
  TupleDesc result; /* kvpay.priced, blessed; NULL for one figure */
  int *from;        /* per result column: FROM_* or an output index */
  bool *numeric;    /* per result column: numeric (else text) */
  Datum *values;    /* per result column, for the row being written */
  bool *nulls;
  Size values_room; /* bytes the values of a row take at most */
  kvpay_pg_priced priced;
  int total; /* the output index of total_payment, or FROM_NOTHING */
} PriceState;

static int output_of(const char *name) {
  size_t i;
  for (i = 0; i < kvpay_pg_output_count(); ++i)
    if (strcmp(kvpay_pg_output_column(i), name) == 0) return (int)i;
  return FROM_NOTHING;
}

/* The state of a call; with_row: of kvpay.price, which returns the row. */
static PriceState *price_state(FunctionCallInfo fcinfo, bool with_row) {
  MemoryContext old;
  PriceState *s;
  TupleDesc desc = NULL;
  Oid arg = get_fn_expr_argtype(fcinfo->flinfo, 0);
  int i;

  if (fcinfo->flinfo->fn_extra != NULL) return fcinfo->flinfo->fn_extra;
  if (arg == InvalidOid || !type_is_rowtype(arg))
    ereport(ERROR,
            (errcode(ERRCODE_DATATYPE_MISMATCH),
             errmsg("kvpay.%s takes a row value, not %s", get_func_name(fcinfo->flinfo->fn_oid),
                    arg == InvalidOid ? "an unknown type" : format_type_be(arg)),
             errhint("Pass a table's row, as in SELECT p.* FROM claims c, kvpay.price(c) p.")));
  if (with_row && get_call_result_type(fcinfo, NULL, &desc) != TYPEFUNC_COMPOSITE)
    ereport(ERROR,
            (errcode(ERRCODE_DATATYPE_MISMATCH), errmsg("kvpay.price must return a row type")));

  old = MemoryContextSwitchTo(fcinfo->flinfo->fn_mcxt);
  s = palloc0(sizeof(PriceState));
  /* (Default sizes: a row's values fit in the first block, which a reset
   * keeps, so that a row allocates nothing from the system.) */
  s->rows =
      AllocSetContextCreate(fcinfo->flinfo->fn_mcxt, "kvpay.price row", ALLOCSET_DEFAULT_SIZES);
  s->inputs = palloc(sizeof(kvpay_pg_value) * kvpay_pg_input_count());
  s->priced.start = palloc(sizeof(int) * kvpay_pg_output_count());
  s->priced.len = palloc(sizeof(int) * kvpay_pg_output_count());
  s->priced.figures = palloc(kvpay_pg_figures_room());
  s->total = output_of("total_payment");
  fcinfo->flinfo->fn_extra = s;
  if (!with_row) {
    MemoryContextSwitchTo(old);
    return s;
  }
  s->result = BlessTupleDesc(CreateTupleDescCopy(desc));
  s->from = palloc(sizeof(int) * s->result->natts);
  s->numeric = palloc(sizeof(bool) * s->result->natts);
  s->values = palloc(sizeof(Datum) * s->result->natts);
  s->nulls = palloc(sizeof(bool) * s->result->natts);
  for (i = 0; i < s->result->natts; ++i) {
    Form_pg_attribute attr = TupleDescAttr(s->result, i);
    const char *name = NameStr(attr->attname);
    s->numeric[i] = attr->atttypid == NUMERICOID;
    s->from[i] = strcmp(name, "return_code") == 0 ? FROM_RETURN_CODE
                 : strcmp(name, "outcome") == 0   ? FROM_OUTCOME
                 : strcmp(name, "error") == 0     ? FROM_ERROR
                                                  : output_of(name);
    if (attr->attisdropped || (!s->numeric[i] && attr->atttypid != TEXTOID))
      s->from[i] = FROM_NOTHING;
    /* A figure's numeric, or a text of up to VARATT_SHORT_MAX bytes. */
    s->values_room += s->numeric[i] && s->from[i] >= 0 ? NUMERIC_FIGURE_ROOM : VARATT_SHORT_MAX;
  }
  MemoryContextSwitchTo(old);
  return s;
}

/* The map for the row's type, made anew when the type changes: a record of
 * another shape, or the same type altered since the map was made. A call
 * site can outlive a statement (a PL/pgSQL function keeps its expressions
 * for the transaction), and ALTER TABLE keeps the type's id and typmod while
 * it adds, drops, renames or retypes columns; the type cache gives every
 * description of a row type an identifier of its own, so that is what the
 * map is checked against, row by row. */
static ClaimRowMap *row_map(FunctionCallInfo fcinfo, PriceState *s, Oid type, int32 typmod) {
  MemoryContext old;
  TupleDesc desc;
  const uint64 desc_id = assign_record_type_identifier(type, typmod);

  if (s->map != NULL && s->row_desc_id == desc_id) return s->map;
  desc = lookup_rowtype_tupdesc(type, typmod);
  old = MemoryContextSwitchTo(fcinfo->flinfo->fn_mcxt);
  if (s->map != NULL) claim_row_map_free(s->map);
  if (s->row_desc != NULL) FreeTupleDesc(s->row_desc);
  s->map = claim_row_map(desc);
  /* With the values of columns added since a row was stored, which its
   * tuple does not hold. */
  s->row_desc = CreateTupleDescCopyConstr(desc);
  s->row_desc_id = desc_id;
  if (s->row_room < desc->natts) {
    if (s->row_values != NULL) {
      pfree(s->row_values);
      pfree(s->row_nulls);
    }
    s->row_room = desc->natts;
    s->row_values = palloc(sizeof(Datum) * desc->natts);
    s->row_nulls = palloc(sizeof(bool) * desc->natts);
  }
  MemoryContextSwitchTo(old);
  ReleaseTupleDesc(desc);
  return s->map;
}

/* Reads the row and prices it; the result is in s->priced. */
static void price_row(FunctionCallInfo fcinfo, PriceState *s) {
  MemoryContext old;
  HeapTupleHeader row;
  HeapTupleData tuple;
  ClaimRowMap *map;

  MemoryContextReset(s->rows);
  old = MemoryContextSwitchTo(s->rows);
  row = PG_GETARG_HEAPTUPLEHEADER(0);
  map = row_map(fcinfo, s, HeapTupleHeaderGetTypeId(row), HeapTupleHeaderGetTypMod(row));
  if (map->refusal != NULL) {
    int i;
    s->priced.read = 0;
    strlcpy(s->priced.error, map->refusal, sizeof s->priced.error);
    for (i = 0; i < (int)kvpay_pg_output_count(); ++i) s->priced.len[i] = -1;
    MemoryContextSwitchTo(old);
    return;
  }
  tuple.t_len = HeapTupleHeaderGetDatumLength(row);
  ItemPointerSetInvalid(&tuple.t_self);
  tuple.t_tableOid = InvalidOid;
  tuple.t_data = row;
  heap_deform_tuple(&tuple, s->row_desc, s->row_values, s->row_nulls);
  claim_row_values(map, s->row_values, s->row_nulls, s->inputs);
  if (kvpay_pg_price(s->inputs, &s->priced) != 0)
    ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("kvpay.price: %s", s->priced.error)));
  MemoryContextSwitchTo(old);
}

/* A text as a varlena with a one-byte header at *at, where it fits (a
 * tuple stores it so, and heap_form_tuple copies it as it is), else
 * palloc'd. */
static Datum short_text(char **at, const char *text, size_t len) {
  char *p = *at;
  if (len + VARHDRSZ_SHORT > VARATT_SHORT_MAX)
    return PointerGetDatum(cstring_to_text_with_len(text, (int)len));
  SET_VARSIZE_SHORT(p, VARHDRSZ_SHORT + len);
  memcpy(p + VARHDRSZ_SHORT, text, len);
  *at = p + VARHDRSZ_SHORT + len;
  return PointerGetDatum(p);
}

/* The value of result column `column`, written at *at (see short_text), or
 * NULL. */
static Datum column_value(const PriceState *s, int column, char **at, bool *isnull) {
  const kvpay_pg_priced *p = &s->priced;
  const int i = s->from[column];
  const char *text;
  int32 typmod;
  int size;

  *isnull = false;
  switch (i) {
    case FROM_RETURN_CODE:
      if (p->read) return short_text(at, p->return_code, strlen(p->return_code));
      break;
    case FROM_OUTCOME:
      if (p->read) return short_text(at, p->outcome, strlen(p->outcome));
      break;
    case FROM_ERROR:
      if (p->error[0] != '\0') return short_text(at, p->error, strlen(p->error));
      break;
    case FROM_NOTHING:
      break;
    default:
      if (p->len[i] < 0) break;
      text = p->figures + p->start[i];
      if (!s->numeric[column]) return short_text(at, text, (size_t)p->len[i]);
      typmod = TupleDescAttr(s->result, column)->atttypmod;
      size = numeric_figure_write(*at, text, p->len[i], typmod);
      if (size == 0) return numeric_figure_in(text, p->len[i], typmod);
      *at += size;
      return PointerGetDatum(*at - size);
  }
  *isnull = true;
  return (Datum)0;
}

PG_FUNCTION_INFO_V1(kvpay_sql_price);
Datum kvpay_sql_price(PG_FUNCTION_ARGS) {
  PriceState *s = price_state(fcinfo, true);
  char *at;
  int i;

  price_row(fcinfo, s);
  /* The values of the row, one after another; heap_form_tuple copies them
   * into the result. */
  at = palloc(s->values_room);
  for (i = 0; i < s->result->natts; ++i) s->values[i] = column_value(s, i, &at, &s->nulls[i]);
  PG_RETURN_DATUM(HeapTupleGetDatum(heap_form_tuple(s->result, s->values, s->nulls)));
}

PG_FUNCTION_INFO_V1(kvpay_sql_total_payment);
Datum kvpay_sql_total_payment(PG_FUNCTION_ARGS) {
  PriceState *s = price_state(fcinfo, false);
  const int total = s->total;
  const char *text;

  price_row(fcinfo, s);
  if (total < 0 || s->priced.len[total] < 0) PG_RETURN_NULL();
  text = s->priced.figures + s->priced.start[total];
  return numeric_figure_value(text, s->priced.len[total], numeric_figure_typmod((size_t)total));
}

PG_FUNCTION_INFO_V1(kvpay_sql_return_code);
Datum kvpay_sql_return_code(PG_FUNCTION_ARGS) {
  PriceState *s = price_state(fcinfo, false);

  price_row(fcinfo, s);
  if (!s->priced.read) PG_RETURN_NULL();
  PG_RETURN_TEXT_P(cstring_to_text(s->priced.return_code));
}
