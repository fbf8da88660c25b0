/*
 * The kvpay extension's module: its magic block, its set-up when loaded, and
 * the functions that describe the library: kvpay.version(), kvpay.columns()
 * from the library's layout description and kvpay.codes() from its table of
 * return codes.
 */
#include "postgres.h"

#include "fmgr.h"
#include "funcapi.h"
#include "utils/builtins.h"

#include "glue.h"
#include "kvpay/kvpay.h"

PG_MODULE_MAGIC;

void _PG_init(void);

/* The formats code builds its tables of the layout on first use; they are
 * built here, once per process, where a failure can be reported. */
void _PG_init(void) {
  if (kvpay_pg_figures_room() == 0)
    ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY),
                    errmsg("kvpay: could not build the tables of the record layouts")));
}

PG_FUNCTION_INFO_V1(kvpay_sql_version);
Datum kvpay_sql_version(PG_FUNCTION_ARGS) { PG_RETURN_TEXT_P(cstring_to_text(kvpay_version())); }

static const char *kind_name(int kind) {
  switch (kind) {
    case KVPAY_DIGITS:
      return "digits";
    case KVPAY_SIGNED_DIGITS:
      return "signed digits";
    case KVPAY_DATE:
      return "date";
    default:
      return "text";
  }
}

static const char *direction_name(int direction) {
  switch (direction) {
    case KVPAY_OUTPUT:
      return "output";
    case KVPAY_IN_OUT:
      return "in_out";
    default:
      return "input";
  }
}

static Datum text_or_null(const char *s, bool *isnull) {
  *isnull = s == NULL;
  return s == NULL ? (Datum)0 : CStringGetTextDatum(s);
}

/* One row per described field, in the library's order. */
PG_FUNCTION_INFO_V1(kvpay_sql_columns);
Datum kvpay_sql_columns(PG_FUNCTION_ARGS) {
  ReturnSetInfo *rsinfo = (ReturnSetInfo *)fcinfo->resultinfo;
  size_t i;

  InitMaterializedSRF(fcinfo, 0);
  for (i = 0; i < kvpay_field_count(); ++i) {
    const kvpay_field *f = kvpay_field_at(i);
    Datum values[9];
    bool nulls[9] = {false};
    values[0] = text_or_null(f->record, &nulls[0]);
    values[1] = text_or_null(f->name, &nulls[1]);
    values[2] = text_or_null(f->column, &nulls[2]);
    values[3] = Int32GetDatum(f->offset);
    values[4] = Int32GetDatum(f->width);
    values[5] = Int32GetDatum(f->decimals);
    values[6] = Int32GetDatum(f->entries);
    values[7] = CStringGetTextDatum(kind_name(f->kind));
    values[8] = CStringGetTextDatum(direction_name(f->direction));
    tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
  }
  return (Datum)0;
}

/* One row per documented return code. */
PG_FUNCTION_INFO_V1(kvpay_sql_codes);
Datum kvpay_sql_codes(PG_FUNCTION_ARGS) {
  ReturnSetInfo *rsinfo = (ReturnSetInfo *)fcinfo->resultinfo;
  size_t i;

  InitMaterializedSRF(fcinfo, 0);
  for (i = 0; i < kvpay_return_code_count(); ++i) {
    const kvpay_return_code *rc = kvpay_return_code_at(i);
    Datum values[4];
    bool nulls[4] = {false};
    values[0] = text_or_null(rc->code, &nulls[0]);
    values[1] = text_or_null(rc->name, &nulls[1]);
    values[2] = text_or_null(rc->outcome, &nulls[2]);
    values[3] = BoolGetDatum(rc->calculated != 0);
    tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
  }
  return (Datum)0;
}

/* The figures of kvpay.priced: name and SQL type of each output the tool
 * writes, in its order. Used once, by the install script, to create the
 * type from the layout description. */
PG_FUNCTION_INFO_V1(kvpay_sql_priced_columns);
Datum kvpay_sql_priced_columns(PG_FUNCTION_ARGS) {
  ReturnSetInfo *rsinfo = (ReturnSetInfo *)fcinfo->resultinfo;
  size_t i;

  InitMaterializedSRF(fcinfo, 0);
  for (i = 0; i < kvpay_pg_output_count(); ++i) {
    Datum values[2];
    bool nulls[2] = {false, false};
    values[0] = CStringGetTextDatum(kvpay_pg_output_column(i));
    values[1] = CStringGetTextDatum(
        kvpay_pg_output_is_text(i)
            ? "text"
            : psprintf("numeric(%d,%d)", kvpay_pg_output_digits(i), kvpay_pg_output_decimals(i)));
    tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
  }
  return (Datum)0;
}
