/*
 * The extension's bridge to the tool's formats code, in plain C.
 *
 * The SQL functions are C compiled against the server's headers; the
 * conversion of named values into records, the pricing and the writers are
 * C++. Every function here runs its C++ under catch (...), never calls into
 * the server, and writes only into buffers the caller owns, so that no
 * server error (a longjmp) ever crosses a C++ frame and no C++ exception
 * ever reaches the server. Nothing allocated here outlives a call.
 */
#ifndef KVPAY_PG_GLUE_H
#define KVPAY_PG_GLUE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A piece of text, not terminated. */
typedef struct kvpay_pg_text {
  const char *data;
  size_t len;
} kvpay_pg_text;

/* How a column's value reached the row. */
enum kvpay_pg_kind {
  KVPAY_PG_ABSENT = 0, /* NULL, or no such column: the field stays blank */
  KVPAY_PG_TEXT = 1,   /* a text value */
  KVPAY_PG_NUMBER = 2, /* an integer or numeric value, as decimal text */
  KVPAY_PG_LIST = 3    /* an array of codes */
};

/* The value of one claim column. */
typedef struct kvpay_pg_value {
  int kind;                   /* enum kvpay_pg_kind */
  kvpay_pg_text text;         /* TEXT and NUMBER */
  const kvpay_pg_text *items; /* LIST: count codes (data NULL: an empty code) */
  size_t count;
} kvpay_pg_value;

/* The claim columns, in the order kvpay_pg_price takes their values. */
size_t kvpay_pg_input_count(void);
const char *kvpay_pg_input_column(size_t i);
/* 1 when input i is a date field (a date column may supply it). */
int kvpay_pg_input_is_date(size_t i);
/* The column of the claim's identifier, which is no claim column. */
const char *kvpay_pg_id_column(void);

/* The figures a call reports, in the tool's output order. */
size_t kvpay_pg_output_count(void);
const char *kvpay_pg_output_column(size_t i);
/* 1 when output i is text (calc_version), 0 for a decimal figure. */
int kvpay_pg_output_is_text(size_t i);
/* Digits and decimal places of output i, for its numeric type. */
int kvpay_pg_output_digits(size_t i);
int kvpay_pg_output_decimals(size_t i);

/* Room kvpay_pg_price needs for the figures of one row. */
size_t kvpay_pg_figures_room(void);

enum { KVPAY_PG_ERROR_ROOM = 512 };

/* The outcome of pricing one row. */
typedef struct kvpay_pg_priced {
  int read;                        /* 0: the row could not be read (see error) */
  char return_code[3];             /* when read */
  const char *outcome;             /* when read: static text */
  char error[KVPAY_PG_ERROR_ROOM]; /* "" or why the row could not be read */
  /* Output i is figures[start[i] .. start[i] + len[i]), or not reported
   * when len[i] is -1. */
  int *start;
  int *len;
  char *figures; /* kvpay_pg_figures_room() bytes */
} kvpay_pg_priced;

/*
 * Prices one claim: values holds kvpay_pg_input_count() values. Fills out
 * (whose start, len and figures the caller provides). Returns 0, or -1 when
 * memory ran out, with out->error saying so.
 */
int kvpay_pg_price(const kvpay_pg_value *values, kvpay_pg_priced *out);

/*
 * One JSON object in (a row of JSON Lines), the tool's JSON text out:
 * kvpay_pg_price_json gives the row `kvpay price` writes in JSON Lines,
 * kvpay_pg_explain the document of `kvpay explain --json` (a row that cannot
 * be read gives {"id": ..., "error": ...} in both). The text goes to out
 * when it fits in room bytes; *needed is its length either way. Returns 0,
 * or -1 when memory ran out (*needed 0).
 */
int kvpay_pg_price_json(const char *json, size_t len, char *out, size_t room, size_t *needed);
int kvpay_pg_explain(const char *json, size_t len, char *out, size_t room, size_t *needed);

/* kvpay_pg_explain for a claim of values (as kvpay_pg_price takes them)
 * whose identifier is *id (NULL: none), read by the caller from its JSON
 * object. */
int kvpay_pg_explain_values(const kvpay_pg_value *values, const kvpay_pg_text *id, char *out,
                            size_t room, size_t *needed);

/* A part of an explanation: the members of its JSON document one after the
 * other, as a reader of the document meets them (an object or array holds
 * the parts up to its CLOSE). */
enum kvpay_pg_part_kind {
  KVPAY_PG_PART_OBJECT = 0, /* an object opened */
  KVPAY_PG_PART_ARRAY = 1,  /* an array opened */
  KVPAY_PG_PART_CLOSE = 2,  /* the object or array opened last, closed */
  KVPAY_PG_PART_NULL = 3,
  KVPAY_PG_PART_TEXT = 4,
  KVPAY_PG_PART_NUMBER = 5, /* units x 10^-scale, at that scale */
  KVPAY_PG_PART_RESULT = 6  /* the priced row, kvpay_pg_explanation.result */
};

typedef struct kvpay_pg_part {
  int kind;           /* enum kvpay_pg_part_kind */
  int scale;          /* NUMBER */
  long long units;    /* NUMBER */
  kvpay_pg_text key;  /* a member's name; len 0 for the document and an element */
  kvpay_pg_text text; /* TEXT */
} kvpay_pg_part;

/* An explanation as parts, in memory the caller owns. */
typedef struct kvpay_pg_explanation {
  kvpay_pg_part *parts; /* room for part_room parts */
  size_t part_room;
  size_t part_count; /* the explanation's parts, whether they fitted or not */
  char *bytes;       /* room for byte_room bytes: the texts of the parts */
  size_t byte_room;
  size_t byte_count;
  /* The claim priced, as kvpay_pg_price gives it: when it could not be
   * read (result.read 0), the explanation has no parts. */
  kvpay_pg_priced result;
} kvpay_pg_explanation;

/*
 * The explanation kvpay_pg_explain_values writes, as parts: written into
 * out when part_count <= part_room and byte_count <= byte_room, else to be
 * asked for again with room enough. Returns 0, or -1 when memory ran out,
 * with out->result.error saying so.
 */
int kvpay_pg_explain_parts(const kvpay_pg_value *values, const kvpay_pg_text *id,
                           kvpay_pg_explanation *out);

#ifdef __cplusplus
}
#endif

#endif /* KVPAY_PG_GLUE_H */
