-- 100,000 generated claims priced in one query, without parallel workers:
-- every row as the tool prices it, and the sum of the totals the tool's.
\getenv data KVPAY_TEST_DATA
\set generated_csv :data '/generated.csv'
\set generated_priced_csv :data '/generated.priced.csv'
SET max_parallel_workers_per_gather = 0;

-- Shaped as the typed table of the test price.
CREATE TABLE generated (LIKE claims);
COPY generated FROM :'generated_csv' WITH (FORMAT csv, HEADER true);
CREATE TABLE tool_generated AS SELECT NULL::text AS id, p.* FROM kvpay.price(NULL::generated) p
  WITH NO DATA;
SELECT string_agg(quote_ident("column"), ', ' ORDER BY ordinality) AS figures
  FROM kvpay.columns() WITH ORDINALITY
 WHERE record IN ('result', 'payment') AND direction = 'output' \gset
COPY tool_generated (id, return_code, outcome, error, :figures) FROM :'generated_priced_csv'
  WITH (FORMAT csv, HEADER true);
ANALYZE generated;

SELECT count(*) = 100000 AS generated_rows FROM generated;
SELECT count(*) = (SELECT count(*) FROM generated) AS tool_rows,
       count(DISTINCT return_code) > 2 AS several_outcomes
  FROM tool_generated;

SELECT sum(p.total_payment) = (SELECT sum(total_payment) FROM tool_generated) AS same_total,
       sum(p.total_payment) > 0 AS total_above_zero
  FROM generated g, kvpay.price(g) p;

-- Rows that differ from the tool's, in either direction.
SELECT count(*) AS sql_only
  FROM ((SELECT g.id, p.* FROM generated g, kvpay.price(g) p) EXCEPT ALL TABLE tool_generated) d;
SELECT count(*) AS tool_only
  FROM (TABLE tool_generated EXCEPT ALL (SELECT g.id, p.* FROM generated g, kvpay.price(g) p)) d;
-- The same as text: every figure also at its field's scale.
SELECT count(*) AS differ_as_text
  FROM ((SELECT ROW(g.id, p.*)::text FROM generated g, kvpay.price(g) p)
        EXCEPT ALL (SELECT t::text FROM tool_generated t)) d;
-- The same in the stored form, byte for byte (see the test price).
SELECT count(*) AS differ_in_stored_form
  FROM generated g, kvpay.price(g) p, tool_generated t
 WHERE t.id = g.id AND NOT ROW(g.id, p.*) *= t;
