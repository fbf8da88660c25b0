-- kvpay.check: what in a table's or a row type's columns keeps kvpay.price
-- from reading its rows as claims. (The tables are those of the test price.)

-- The typed table holds every claim column, each of a type accepted.
SELECT * FROM kvpay.check('claims');
-- Its other names give the same: the table as regclass, its row type by a
-- NULL of it, its rows, a view of it.
SELECT (SELECT count(*) FROM kvpay.check('claims'::regclass)) AS by_regclass,
       (SELECT count(*) FROM kvpay.check(NULL::claims)) AS by_type,
       (SELECT count(*) FROM claims c, kvpay.check(c)) AS by_rows,
       (SELECT count(*) FROM kvpay.check('claims_view')) AS by_view;
-- The columns that are no claim column are named; the id is none of them.
SELECT * FROM kvpay.check('claims_as_text');

-- Misnamed columns: a column a case apart from its claim column (which so
-- is missing), an unquoted name where the table's is quoted, a name no
-- claim column has, claim columns of refused types, and the claim columns
-- the table lacks.
CREATE TABLE claims_misnamed ("Age" integer, "DAY_COUNT" integer, day_count integer,
  charges double precision, claim_date boolean, note text, id text);
SELECT * FROM kvpay.check('claims_misnamed');
-- The same by its row type; a record of two columns of one name.
SELECT (SELECT array_agg(c ORDER BY c::text) FROM kvpay.check('claims_misnamed') c)
       = (SELECT array_agg(c ORDER BY c::text) FROM kvpay.check(NULL::claims_misnamed) c)
         AS same_by_type;
SELECT c.* FROM (SELECT 1 AS age, 2 AS age) r, kvpay.check(r) c WHERE c.row_column IS NOT NULL;
-- A composite type, a row of no claim column.
CREATE TYPE claim_part AS (age integer, "Codes" text[]);
SELECT * FROM kvpay.check('claim_part') WHERE row_column IS NOT NULL;
SELECT count(*) AS findings FROM kvpay.check(ROW('a note', 7)::unrelated)
 WHERE claim_column IS NOT NULL AND row_column IS NULL;

-- A table stores the priced payment beside its claim: kvpay.price ignores
-- the column, the JSON reader refuses its key, unless it is dropped: by
-- name, or every column that check finds no claim column.
CREATE TABLE claims_paid (LIKE claims);
ALTER TABLE claims_paid ADD payment numeric(9,2);
INSERT INTO claims_paid SELECT c.*, p.total_payment FROM claims c, kvpay.price(c) p;
SELECT * FROM kvpay.check('claims_paid');
SELECT kvpay.price_json(to_jsonb(c)) ->> 'error' AS error FROM claims_paid c LIMIT 1;
SELECT count(*) > 0 AS compared,
       bool_and(kvpay.price_json(to_jsonb(c) - 'payment')
                = kvpay.price_json(to_jsonb(c) - ARRAY(SELECT row_column FROM kvpay.check('claims_paid')
                                                         WHERE claim_column IS NULL))) AS either_way,
       bool_and((kvpay.price_json(to_jsonb(c) - 'payment') ->> 'total_payment')::numeric
                IS NOT DISTINCT FROM c.payment) AS same_payment
  FROM claims_paid c;

-- Mistakes in the query, which are errors.
SELECT * FROM kvpay.check('no_such_table');
SELECT * FROM kvpay.check('claims_pkey');
SELECT * FROM kvpay.check(DATE '2024-03-15');
SELECT * FROM kvpay.check(NULL::record);
