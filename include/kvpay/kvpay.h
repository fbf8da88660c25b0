/*
 * kvpay: the KVPAY042 payment-calculation routine.
 *
 * A host calls KVPAY042 once per claim with the addresses of six fixed-layout
 * records. All numbers in the records are fixed-width ASCII digit fields with
 * implied decimals; the routine validates the claim, derives its factors,
 * prices the stay and writes its results back into the records.
 *
 * This header is valid C99 and C++ and needs only <stddef.h>.
 *
 * Example (C):
 *     char claim[KVPAY_CLAIM_RECORD_SIZE], result[KVPAY_RESULT_RECORD_SIZE];
 *     char payment[KVPAY_PAYMENT_RECORD_SIZE], provider[KVPAY_PROVIDER_RECORD_SIZE];
 *     char wage[KVPAY_WAGE_INDEX_RECORD_SIZE];
 *     ... fill claim, provider and wage ...
 *     result[0] = '0'; result[1] = '0';
 *     KVPAY042(claim, result, payment, NULL, provider, wage);
 *     if (result[0] == '0' && (result[1] == '0' || result[1] == '2')) ... priced ...
 */
#ifndef KVPAY_KVPAY_H
#define KVPAY_KVPAY_H

#include <stddef.h>

/* Library version (of this implementation, not of the calculation). */
#define KVPAY_VERSION_MAJOR 0
#define KVPAY_VERSION_MINOR 1
#define KVPAY_VERSION_PATCH 0
#define KVPAY_VERSION_STRING "0.1.0"

/* Calculation version written into CalcVersion on every call. */
#define KVPAY_CALC_VERSION "C07.6"

#if defined(KVPAY_STATIC_DEFINE)
#define KVPAY_API
#elif defined(_WIN32)
#if defined(KVPAY_BUILDING)
#define KVPAY_API __declspec(dllexport)
#else
#define KVPAY_API __declspec(dllimport)
#endif
#else
#define KVPAY_API __attribute__((visibility("default")))
#endif

/* Record sizes: the bytes of each record that the routine reads or writes.
 * A host may pass longer records; bytes beyond these are never touched. */
#define KVPAY_CLAIM_RECORD_SIZE 161
#define KVPAY_RESULT_RECORD_SIZE 62
#define KVPAY_PAYMENT_RECORD_SIZE 189
#define KVPAY_PROVIDER_RECORD_SIZE 142
#define KVPAY_WAGE_INDEX_RECORD_SIZE 21

/*
 * Return codes, stored as two ASCII characters in ReturnCode (ResultRecord
 * bytes 0 and 1). Their values are stable.
 *
 * KVPAY_RETURN_CODES is the one list of them: for each code, the suffix of
 * its constant KVPAY_RC_<suffix>, its two characters, its name and outcome
 * (as kvpay_return_code_find gives them) and whether the claim was
 * calculated. A host can expand it with a macro of its own, for example
 *     #define ROW(suffix, code, name, outcome, calculated) { code, outcome },
 *     KVPAY_RETURN_CODES(ROW)
 *
 * A call entered with any ReturnCode other than "00" computes nothing and
 * keeps the host's code.
 */
/* The two characters of each code, as string literals ("00"); the list
 * below gives each its name and outcome. */
#define KVPAY_RC_CALCULATED "00"
#define KVPAY_RC_OUTLIER "02"
#define KVPAY_RC_PROVIDER_EXCLUDED "53"
#define KVPAY_RC_GROUP_CODE "54"
#define KVPAY_RC_DATES "55"
#define KVPAY_RC_DAY_COUNT "56"
#define KVPAY_RC_AGE "57"
#define KVPAY_RC_BLEND_INDICATOR "58"
#define KVPAY_RC_UNREADABLE_NUMBER "59"
#define KVPAY_RC_AMOUNT_TOO_LARGE "61"

#define KVPAY_RETURN_CODES(X)                                                                      \
  /* calculated, no outlier payment */                                                             \
  X(CALCULATED, KVPAY_RC_CALCULATED, "calculated", "calculated", 1)                                \
  /* calculated, with an outlier payment above zero */                                             \
  X(OUTLIER, KVPAY_RC_OUTLIER, "calculated_with_outlier", "calculated with an outlier payment", 1) \
  /* provider excluded (ProviderRecord.exclusion_indicator is 'Y') */                              \
  X(PROVIDER_EXCLUDED, KVPAY_RC_PROVIDER_EXCLUDED, "provider_excluded",                            \
    "rejected: provider excluded", 0)                                                              \
  /* group code below "001", above "579", or an excluded group code */                             \
  X(GROUP_CODE, KVPAY_RC_GROUP_CODE, "invalid_group_code",                                         \
    "rejected: group code out of range or excluded", 0)                                            \
  /* claim date before the provider's effective date, or area index effective date                 \
     after the claim date */                                                                       \
  X(DATES, KVPAY_RC_DATES, "dates_out_of_order", "rejected: claim date before an effective date",  \
    0)                                                                                             \
  /* day count not numeric, or zero */                                                             \
  X(DAY_COUNT, KVPAY_RC_DAY_COUNT, "invalid_day_count", "rejected: day count not numeric or zero", \
    0)                                                                                             \
  /* age not numeric, or zero */                                                                   \
  X(AGE, KVPAY_RC_AGE, "invalid_age", "rejected: age not numeric or zero", 0)                      \
  /* blend indicator not '1' to '4' */                                                             \
  X(BLEND_INDICATOR, KVPAY_RC_BLEND_INDICATOR, "invalid_blend_indicator",                          \
    "rejected: blend indicator not 1 to 4", 0)                                                     \
  /* a numeric field that this claim's calculation reads holds a byte that is not a                \
     digit (checked after the six edits above) */                                                  \
  X(UNREADABLE_NUMBER, KVPAY_RC_UNREADABLE_NUMBER, "unreadable_number",                            \
    "rejected: a numeric field holds a non-digit byte", 0)                                         \
  /* a computed amount does not fit its field (the claim is rejected instead of                    \
     reporting an amount that lost its high-order digits) */                                       \
  X(AMOUNT_TOO_LARGE, KVPAY_RC_AMOUNT_TOO_LARGE, "amount_too_large",                               \
    "rejected: a computed amount does not fit its field", 0)

#ifdef __cplusplus
extern "C" {
#endif

/*
 * KVPAY042: price one claim.
 *
 * Byte numbers are offsets from 0; a COBOL record description counts
 * positions from 1, one more (offsets 57-61 are positions 58-62).
 *
 *   claim       ClaimRecord, at least 161 bytes; read only.
 *   result      ResultRecord, at least 62 bytes. The host sets bytes 0-1
 *               (ReturnCode) to "00" before the call.
 *   payment     PaymentRecord, 189 bytes.
 *   reserved    ReservedParameter; never read or written, may be NULL.
 *   provider    ProviderRecord, at least 142 bytes; read only.
 *   wage_index  WageIndexRecord, at least 21 bytes; read only.
 *
 * Bytes written:
 *   - every call: CalcVersion (result bytes 57-61) with "C07.6";
 *   - a rejected call ("53" to "61"): ReturnCode as well, nothing else;
 *   - a call entered with ReturnCode other than "00": nothing else;
 *   - a calculated call ("00" or "02"): ReturnCode, result bytes 7-56 and
 *     all 189 bytes of payment.
 * Input records are never written; result bytes 2-6 and any bytes beyond
 * the sizes above are never touched.
 *
 * Returns 0, or -1 without touching anything when any record address other
 * than reserved is NULL. Safe to call from any number of threads at once.
 * Since 0.1.0.
 */
KVPAY_API int KVPAY042(void *claim, void *result, void *payment, void *reserved, void *provider,
                       void *wage_index);

/* The library version, KVPAY_VERSION_STRING of the build. Since 0.1.0. */
KVPAY_API const char *kvpay_version(void);

/* The calculation version, "C07.6". Since 0.1.0. */
KVPAY_API const char *kvpay_calc_version(void);

/* Layout description: every field of the records, described once. */
enum kvpay_record_id {
  KVPAY_CLAIM_RECORD = 0,
  KVPAY_RESULT_RECORD = 1,
  KVPAY_PAYMENT_RECORD = 2,
  KVPAY_PROVIDER_RECORD = 3,
  KVPAY_WAGE_INDEX_RECORD = 4
};
enum kvpay_field_kind {
  KVPAY_TEXT = 0,          /* ASCII characters, compared byte by byte */
  KVPAY_DIGITS = 1,        /* unsigned ASCII digits with implied decimals */
  KVPAY_SIGNED_DIGITS = 2, /* digits, sign in the last byte ('p'-'y' = negative) */
  KVPAY_DATE = 3           /* a calendar date as the 8 characters YYYYMMDD */
};
enum kvpay_field_direction { KVPAY_INPUT = 0, KVPAY_OUTPUT = 1, KVPAY_IN_OUT = 2 };

typedef struct kvpay_field {
  const char *record;  /* "claim", "result", "payment", "provider", "wage_index" */
  const char *name;    /* name within its record, e.g. "day_count" */
  const char *column;  /* the command-line tool's column name, unique per direction */
  int record_id;       /* enum kvpay_record_id */
  int offset;          /* byte offset within the record */
  int width;           /* bytes in all */
  int decimals;        /* implied decimal places of digit fields */
  int entries;         /* code lists: number of entries of width/entries bytes; else 1 */
  int kind;            /* enum kvpay_field_kind */
  int direction;       /* enum kvpay_field_direction */
  const char *meaning; /* a short meaning, e.g. "days of the stay"; member added last, so that
                          code built against earlier headers reads the others unchanged */
} kvpay_field;

/* Number of described fields. Since 0.1.0. */
KVPAY_API size_t kvpay_field_count(void);

/* Field i (0 <= i < kvpay_field_count()), or NULL. Since 0.1.0. */
KVPAY_API const kvpay_field *kvpay_field_at(size_t i);

/* The field named name in record ("claim", "result", "payment", "provider"
 * or "wage_index"), or NULL when there is none or either argument is NULL.
 * For example kvpay_field_find("claim", "day_count"). Since 0.1.0. */
KVPAY_API const kvpay_field *kvpay_field_find(const char *record, const char *name);

/* The meaning of a return code. */
typedef struct kvpay_return_code {
  const char *code;    /* two characters, e.g. "56" */
  const char *name;    /* identifier, e.g. "invalid_day_count" */
  const char *outcome; /* short text, e.g. "rejected: day count not numeric or zero" */
  int calculated;      /* 1 for "00" and "02" */
} kvpay_return_code;

/* Number of documented return codes. Since 0.1.0. */
KVPAY_API size_t kvpay_return_code_count(void);

/* Return code i, or NULL. Since 0.1.0. */
KVPAY_API const kvpay_return_code *kvpay_return_code_at(size_t i);

/* The description of the two characters at code, or NULL if it is not a
 * documented code. Since 0.1.0. */
KVPAY_API const kvpay_return_code *kvpay_return_code_find(const char *code);

#ifdef __cplusplus
}
#endif

#endif /* KVPAY_KVPAY_H */
