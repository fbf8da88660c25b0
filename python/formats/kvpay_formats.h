/* The formats library behind a C interface, for callers in other languages
 * (the Python module loads it with ctypes). It prices claims given as CSV,
 * JSON Lines or records text, converted and priced exactly as the kvpay tool
 * converts and prices them, on all cores. The calls hold no lock of the
 * caller's and keep nothing between calls: several threads may call at once.
 */
#ifndef KVPAY_FORMATS_H
#define KVPAY_FORMATS_H

#include <stddef.h>

#include "kvpay/kvpay.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KVPAY_FORMATS_API __attribute__((visibility("default")))

/* Formats, as the tool names them. */
enum kvpay_formats_format {
  KVPAY_FORMATS_CSV = 0, /* with a header row naming the columns */
  KVPAY_FORMATS_JSONL = 1,
  KVPAY_FORMATS_RECORDS = 2
};

/* The library's version, "MAJOR.MINOR.PATCH", the same as kvpay_version()'s
 * of the libkvpay it was built with. */
KVPAY_FORMATS_API const char* kvpay_formats_version(void);

/* Prices every row of the size bytes at input, in input_format, and writes
 * one output row per input row, in input order, in output_format, as
 * `kvpay price` writes them (a CSV output begins with its header). jobs:
 * worker threads, 0 for one per core.
 *
 * On return *output points to the output (or, for status 2, to the reason
 * the input cannot be used), *output_size is its size; free it with
 * kvpay_formats_free. Returns 0 when every row was priced (a rejected claim
 * is a priced row), 1 when some rows could not be read (their output rows
 * carry the error), 2 when the input cannot be used (a CSV header that names
 * an unknown column), -1 for a null pointer or a format out of range (then
 * *output is null), -2 when memory ran out. */
KVPAY_FORMATS_API int kvpay_formats_price_buffer(const char* input, size_t size, int input_format,
                                                 int output_format, size_t jobs, char** output,
                                                 size_t* output_size);

/* One value of a claim column: size bytes of text at text, not ended by a
 * NUL; size 0 for a blank. */
typedef struct kvpay_formats_cell {
  const char* text;
  size_t size;
} kvpay_formats_cell;

/* A priced row as kvpay_formats_price_cells writes it: ResultRecord,
 * PaymentRecord and LF, as the records output writes a line. */
#define KVPAY_FORMATS_PRICED_LINE_SIZE (KVPAY_RESULT_RECORD_SIZE + KVPAY_PAYMENT_RECORD_SIZE + 1)

/* Gives the values of rows [begin, end) of column `column` into cells
 * (end - begin of them), each to stay where it is until
 * kvpay_formats_price_cells returns; called from several threads at once.
 * Returns 0, or non-zero for a value it cannot give. */
typedef int (*kvpay_formats_cell_reader)(void* context, size_t column, size_t begin, size_t end,
                                         kvpay_formats_cell* cells);

/* Prices rows claims given as columns of values, each value converted and
 * priced as `kvpay price` converts and prices the same value in a CSV
 * field, on jobs threads (0: one per core), with no text of the whole.
 * names[c] is the name of column c ("id", which is not read, or a claim
 * column), and read(context, c, ...) gives its values, a chunk of rows at a
 * time, on the thread that prices them. Row r's priced line
 * (KVPAY_FORMATS_PRICED_LINE_SIZE bytes) is written at
 * priced + r * KVPAY_FORMATS_PRICED_LINE_SIZE; a row that cannot be read
 * has all blanks there (a blank ReturnCode).
 *
 * *errors (free it with kvpay_formats_free) holds, for each row that cannot
 * be read, in order, its number, a tab, the tool's message and a NUL; for
 * status 2 the reason the names cannot be used. Returns 0 when every row
 * was priced, 1 when some rows could not be read, 2 for an unknown or
 * repeated name, 3 when read gave no value (the lines are then not all
 * written, *errors is null), -1 for a null pointer, -2 when memory ran
 * out. */
KVPAY_FORMATS_API int kvpay_formats_price_cells(const char* const* names, size_t columns,
                                                size_t rows, kvpay_formats_cell_reader read,
                                                void* context, size_t jobs, char* priced,
                                                char** errors, size_t* errors_size);

/* Frees what kvpay_formats_price_buffer returned; null is ignored. */
KVPAY_FORMATS_API void kvpay_formats_free(char* output);

/* The records of one claim: reads the first row of the size bytes at input,
 * in input_format, and places its values into records (KVPAY_FORMATS_RECORDS_SIZE
 * bytes: ClaimRecord, ProviderRecord and WageIndexRecord one after the
 * other) by the tool's rules. Returns 0 when done; 1 when the row cannot be
 * read (or there is none), with *error the reason ("column: reason"), to be
 * freed with kvpay_formats_free; 2 when the input cannot be used, with
 * *error its reason; -1 for a null pointer or a format out of range; -2
 * when memory ran out. */
#define KVPAY_FORMATS_RECORDS_SIZE \
  (KVPAY_CLAIM_RECORD_SIZE + KVPAY_PROVIDER_RECORD_SIZE + KVPAY_WAGE_INDEX_RECORD_SIZE)
KVPAY_FORMATS_API int kvpay_formats_claim_records(const char* input, size_t size, int input_format,
                                                  char* records, char** error);

/* The columns of a priced CSV or JSON Lines row when `kvpay price` is given
 * --keep keep and --columns columns (null: the option not given), in order,
 * one a line: an output column's name, or a kept column's name, a tab and
 * the claim column it copies ("input_area_index\tarea_index"). Returns 0
 * with *output the lines; 1 when an option names a column it cannot take,
 * with *output the problem ("keep: no claim column 'agee' (...)"); free
 * *output with kvpay_formats_free. -1 for a null output, -2 when memory ran
 * out (then *output is null). */
KVPAY_FORMATS_API int kvpay_formats_row_columns(const char* keep, const char* columns,
                                                char** output);

/* Prices the file at input_path and writes output_path exactly as
 * `kvpay price --quiet INPUT -o OUTPUT` does, with its row messages and
 * errors on standard error. input_format and output_format are -1 for the
 * tool's defaults (from the names), else a kvpay_formats_format. Returns the
 * tool's exit status: 0 every row priced, 1 some rows could not be read, 2
 * an input that cannot be read or output that cannot be written; -1 for a
 * null path or a format out of range. */
KVPAY_FORMATS_API int kvpay_formats_price_file(const char* input_path, const char* output_path,
                                               int input_format, int output_format, size_t jobs);

#ifdef __cplusplus
}
#endif

#endif
