/*
 * kvpay.check(regclass), kvpay.check(text) and kvpay.check(anyelement): what
 * in a table's or a row type's columns keeps kvpay.price from reading its
 * rows as meant. One row per finding, as (claim_column, row_column, problem),
 * the columns' in their order, then the claim columns missing:
 *   a claim column the rows lack          (claim, NULL, "missing ...")
 *   a column only a case apart from one   (claim, column, "differs in case ...")
 *   a column that is no claim column      (NULL, column, "not a claim column ...")
 *   a claim column of a refused type      (claim, column, why)
 *   a second column of a claim's name     (claim, column, "the row has two ...")
 * The column of the claim's identifier is no claim column, and no finding.
 * No finding at all: every claim column is there, each of a type accepted.
 */
#include "postgres.h"

#include "access/htup_details.h"
#include "fmgr.h"
#include "funcapi.h"
#include "utils/builtins.h"
#include "utils/lsyscache.h"
#include "utils/typcache.h"

#include "claim_row.h"
#include "glue.h"

static void put(FunctionCallInfo fcinfo, const char *claim, const char *column,
                const char *problem) {
  ReturnSetInfo *rsinfo = (ReturnSetInfo *)fcinfo->resultinfo;
  Datum values[3];
  bool nulls[3] = {claim == NULL, column == NULL, false};
  values[0] = claim != NULL ? CStringGetTextDatum(claim) : (Datum)0;
  values[1] = column != NULL ? CStringGetTextDatum(column) : (Datum)0;
  values[2] = CStringGetTextDatum(problem);
  tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
}

/* The claim column whose name is `name` but for the case of its letters. */
static int claim_column_ignoring_case(const char *name) {
  size_t i;
  for (i = 0; i < kvpay_pg_input_count(); ++i)
    if (pg_strcasecmp(kvpay_pg_input_column(i), name) == 0) return (int)i;
  return -1;
}

static void check_columns(FunctionCallInfo fcinfo, TupleDesc desc) {
  const size_t n = kvpay_pg_input_count();
  /* Per claim column: a column supplies it, or is its name in other case. */
  bool *supplied = palloc0(sizeof(bool) * n);
  bool *named = palloc0(sizeof(bool) * n);
  size_t k;
  int i;

  InitMaterializedSRF(fcinfo, 0);
  for (i = 0; i < desc->natts; ++i) {
    Form_pg_attribute attr = TupleDescAttr(desc, i);
    const int input = claim_column_of(attr);
    char *refusal;
    if (input < 0) continue;
    if (supplied[input]) {
      put(fcinfo, kvpay_pg_input_column(input), NameStr(attr->attname), CLAIM_COLUMN_TWICE);
      continue;
    }
    supplied[input] = true;
    refusal = claim_column_refusal(attr, input);
    if (refusal != NULL) put(fcinfo, kvpay_pg_input_column(input), NameStr(attr->attname), refusal);
  }
  for (i = 0; i < desc->natts; ++i) {
    Form_pg_attribute attr = TupleDescAttr(desc, i);
    const char *name = NameStr(attr->attname);
    int like;
    if (attr->attisdropped || claim_column_of(attr) >= 0 || strcmp(name, kvpay_pg_id_column()) == 0)
      continue;
    like = claim_column_ignoring_case(name);
    if (like >= 0 && !supplied[like]) {
      named[like] = true;
      put(fcinfo, kvpay_pg_input_column(like), name,
          "differs in case only: names are matched exactly, so the claim column is missing");
    } else
      put(fcinfo, NULL, name, "not a claim column: ignored");
  }
  for (k = 0; k < n; ++k)
    if (!supplied[k] && !named[k])
      put(fcinfo, kvpay_pg_input_column(k), NULL, "missing: blank in every row");
}

static void check_row_type(FunctionCallInfo fcinfo, Oid type, int32 typmod) {
  TupleDesc desc = lookup_rowtype_tupdesc_domain(type, typmod, false);
  check_columns(fcinfo, desc);
  ReleaseTupleDesc(desc);
}

static void check_relation(FunctionCallInfo fcinfo, Oid relation) {
  const Oid type = get_rel_type_id(relation);
  if (type == InvalidOid)
    ereport(ERROR, (errcode(ERRCODE_WRONG_OBJECT_TYPE),
                    errmsg("kvpay.check: %s has no row type",
                           DatumGetCString(DirectFunctionCall1(regclassout, relation))),
                    errhint("Name a table, a view or a composite type.")));
  check_row_type(fcinfo, type, -1);
}

PG_FUNCTION_INFO_V1(kvpay_sql_check_relation);
Datum kvpay_sql_check_relation(PG_FUNCTION_ARGS) {
  check_relation(fcinfo, PG_GETARG_OID(0));
  return (Datum)0;
}

/* A relation named by a text, as kvpay.check('claims') gives it: a literal
 * fits both regclass and anyelement, and text is the one it is taken as. */
PG_FUNCTION_INFO_V1(kvpay_sql_check_name);
Datum kvpay_sql_check_name(PG_FUNCTION_ARGS) {
  const char *name = text_to_cstring(PG_GETARG_TEXT_PP(0));
  check_relation(fcinfo, DatumGetObjectId(DirectFunctionCall1(regclassin, CStringGetDatum(name))));
  return (Datum)0;
}

/* A row type, named by a value of it: NULL::claims will do, but a record
 * of no declared type only with its value. */
PG_FUNCTION_INFO_V1(kvpay_sql_check_type);
Datum kvpay_sql_check_type(PG_FUNCTION_ARGS) {
  const Oid arg = get_fn_expr_argtype(fcinfo->flinfo, 0);
  if (arg == InvalidOid || !type_is_rowtype(arg))
    ereport(ERROR,
            (errcode(ERRCODE_DATATYPE_MISMATCH),
             errmsg("kvpay.check takes a row value or a table's name, not %s",
                    arg == InvalidOid ? "an unknown type" : format_type_be(arg)),
             errhint("Name the table, as in kvpay.check('claims'), or its type, NULL::claims.")));
  if (arg == RECORDOID) {
    HeapTupleHeader row;
    if (PG_ARGISNULL(0))
      ereport(ERROR, (errcode(ERRCODE_DATATYPE_MISMATCH),
                      errmsg("kvpay.check: a NULL record has no columns to check"),
                      errhint("Pass a row of the query, not NULL.")));
    row = PG_GETARG_HEAPTUPLEHEADER(0);
    check_row_type(fcinfo, HeapTupleHeaderGetTypeId(row), HeapTupleHeaderGetTypMod(row));
  } else
    check_row_type(fcinfo, arg, -1);
  return (Datum)0;
}
