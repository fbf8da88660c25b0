-- kvpay.price(row): the example claims in a typed table give, field for
-- field, what `kvpay price` gives for examples/claims.csv; tables of other
-- shapes give the same; bad values give the tool's message in `error` and
-- the query goes on.
\getenv data KVPAY_TEST_DATA
\set claims_csv :data '/claims.csv'
\set claims_priced_csv :data '/claims.priced.csv'
\set bad_csv :data '/bad_claims.csv'
\set bad_priced_csv :data '/bad_claims.priced.csv'
SET extra_float_digits = 0;

-- The claims as an analyst would type them. Amounts are numeric without a
-- scale, so that loading them rounds nothing.
CREATE TABLE claims (
  id text PRIMARY KEY, claim_date date, status_code text, age integer, group_code text,
  day_count integer, outlier_indicator char(1), first_day_code text, treatment_count smallint,
  charges numeric, codes text, second_codes text, provider_effective_date date,
  region_code varchar(2), exclusion_indicator char(1), first_day_indicator char(1),
  blend_indicator char(1), facility_rate numeric, region_factor numeric, facility_ratio numeric,
  cost_ratio numeric, site_code text, wage_index_effective_date date, area_index numeric);
COPY claims FROM :'claims_csv' WITH (FORMAT csv, HEADER true);

-- The tool's output, loaded by its header's column order: id, return_code,
-- outcome, error, then the figures in the layout's order.
CREATE TABLE tool_priced AS SELECT NULL::text AS id, p.* FROM kvpay.price(NULL::claims) p WITH NO DATA;
SELECT string_agg(quote_ident("column"), ', ' ORDER BY ordinality) AS figures
  FROM kvpay.columns() WITH ORDINALITY AS c
 WHERE record IN ('result', 'payment') AND direction = 'output' \gset
COPY tool_priced (id, return_code, outcome, error, :figures) FROM :'claims_priced_csv'
  WITH (FORMAT csv, HEADER true);

-- Rows of a query that differ from the tool's, in either direction, and
-- whether every claim was compared.
CREATE FUNCTION differences(query text, expected text)
  RETURNS TABLE (id text, side text) LANGUAGE plpgsql AS $$
BEGIN
  RETURN QUERY EXECUTE format(
    '(SELECT q.id, ''sql only'' FROM ((%1$s) EXCEPT ALL (%2$s)) q)
     UNION ALL
     (SELECT e.id, ''tool only'' FROM ((%2$s) EXCEPT ALL (%1$s)) e) ORDER BY 1, 2',
    query, expected);
END $$;

SELECT count(*) > 0 AS claims_loaded, count(*) = (SELECT count(*) FROM tool_priced) AS as_many_priced
  FROM claims;
SELECT * FROM differences('SELECT c.id, p.* FROM claims c, kvpay.price(c) p', 'TABLE tool_priced');

-- The same as text: every figure also at its field's scale.
SELECT c.id
  FROM claims c, kvpay.price(c) p, tool_priced t
 WHERE t.id = c.id AND ROW(c.id, p.*)::text <> t::text;
-- The same in the stored form: each figure the numeric that the server makes
-- of the tool's text (its digits stripped of zeros, as equality and hashing
-- rely on), byte for byte.
SELECT c.id
  FROM claims c, kvpay.price(c) p, tool_priced t
 WHERE t.id = c.id AND NOT ROW(c.id, p.*) *= t;

-- Each outcome is the one kvpay.codes() gives for its code.
SELECT c.id, p.return_code, p.outcome
  FROM claims c, kvpay.price(c) p LEFT JOIN kvpay.codes() k ON k.code = p.return_code
 WHERE k.outcome IS DISTINCT FROM p.outcome;

-- Another shape: extra columns (one of them a float, which is no claim
-- column and so is ignored), the columns in another order, every claim
-- column as text.
CREATE TABLE claims_as_text (
  loaded_at timestamptz DEFAULT now(), score double precision DEFAULT 0.5,
  area_index text, wage_index_effective_date text, site_code text, cost_ratio text,
  facility_ratio text, region_factor text, facility_rate text, blend_indicator text,
  first_day_indicator text, exclusion_indicator text, region_code text,
  provider_effective_date text, second_codes text, codes text, charges text,
  treatment_count text, first_day_code text, outlier_indicator text, day_count text,
  group_code text, age text, status_code text, claim_date text, id text, note text DEFAULT 'x');
COPY claims_as_text (id, claim_date, status_code, age, group_code, day_count, outlier_indicator,
  first_day_code, treatment_count, charges, codes, second_codes, provider_effective_date,
  region_code, exclusion_indicator, first_day_indicator, blend_indicator, facility_rate,
  region_factor, facility_ratio, cost_ratio, site_code, wage_index_effective_date, area_index)
  FROM :'claims_csv' WITH (FORMAT csv, HEADER true);
SELECT * FROM differences('SELECT t.id, p.* FROM claims_as_text t, kvpay.price(t) p',
                          'TABLE tool_priced');

-- Codes as arrays (text[] and varchar[]), and char(n) columns, whose
-- padding is no part of the value.
CREATE TABLE claims_listed AS TABLE claims;
ALTER TABLE claims_listed
  ALTER codes TYPE text[] USING string_to_array(codes, ';'),
  ALTER second_codes TYPE varchar(7)[] USING string_to_array(second_codes, ';'),
  ALTER group_code TYPE char(5), ALTER site_code TYPE char(6);
SELECT * FROM differences('SELECT l.id, p.* FROM claims_listed l, kvpay.price(l) p',
                          'TABLE tool_priced');

-- An array of codes may hold NULLs: each is an empty code, as "" is in a
-- JSON list; each example claim with such codes priced both ways.
CREATE TABLE claims_gaps (LIKE claims);
ALTER TABLE claims_gaps ALTER codes TYPE text[] USING string_to_array(codes, ';');
INSERT INTO claims_gaps
  SELECT * FROM jsonb_populate_recordset(NULL::claims_gaps,
    (SELECT jsonb_agg(to_jsonb(c) || '{"codes": ["317", null, "2860"]}') FROM claims c));
SELECT count(*) > 0 AS compared,
       bool_and(jsonb_strip_nulls(jsonb_build_object('id', g.id) || to_jsonb(p))
                = kvpay.price_json(jsonb_strip_nulls(to_jsonb(c)) || '{"codes": ["317", "", "2860"]}'))
         AS null_code_is_an_empty_code
  FROM claims_gaps g JOIN claims c USING (id), kvpay.price(g) p;

-- A view, a row built with ROW(...)::type, and a record of a subquery
-- price as the table's row does.
CREATE VIEW claims_view AS SELECT * FROM claims;
SELECT * FROM differences('SELECT v.id, p.* FROM claims_view v, kvpay.price(v) p',
                          'TABLE tool_priced');
SELECT * FROM differences(
  'SELECT c.id, p.* FROM claims c, kvpay.price(ROW(c.id, c.claim_date, c.status_code, c.age,
     c.group_code, c.day_count, c.outlier_indicator, c.first_day_code, c.treatment_count,
     c.charges, c.codes, c.second_codes, c.provider_effective_date, c.region_code,
     c.exclusion_indicator, c.first_day_indicator, c.blend_indicator, c.facility_rate,
     c.region_factor, c.facility_ratio, c.cost_ratio, c.site_code, c.wage_index_effective_date,
     c.area_index)::claims) p',
  'TABLE tool_priced');
SELECT * FROM differences(
  'SELECT r.id, p.* FROM (SELECT id, age, day_count, claim_date, status_code, group_code,
     outlier_indicator, first_day_code, treatment_count, charges, codes, second_codes,
     provider_effective_date, region_code, exclusion_indicator, first_day_indicator,
     blend_indicator, facility_rate, region_factor, facility_ratio, cost_ratio, site_code,
     wage_index_effective_date, area_index FROM claims) r, kvpay.price(r) p',
  'TABLE tool_priced');

-- NULL is blank: a row of NULLs and the JSON object without keys are the
-- same claim.
SELECT a.return_code IS NOT NULL AS priced,
       jsonb_strip_nulls(to_jsonb(a)) || '{"id": null}' = kvpay.price_json('{}') AS as_json_without_keys
  FROM kvpay.price(ROW(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       NULL)::claims) a;
SELECT kvpay.price(NULL::claims) IS NULL AS null_row_gives_null;
-- A row without any claim column (misnamed all, or no claim) is refused,
-- its type and its id alone too; one claim column is enough to be priced.
CREATE TYPE unrelated AS (note text, n integer);
SELECT p.return_code, p.error FROM kvpay.price(ROW('a note', 7)::unrelated) p;
SELECT p.return_code, p.error FROM (SELECT 'x' AS id, 3 AS "Day_Count") r, kvpay.price(r) p;
SELECT p.return_code, p.error FROM (SELECT 'x' AS id, 3 AS day_count) r, kvpay.price(r) p;

-- Bad values: each row that cannot be read gets the tool's message and no
-- figures, and the rows after it are priced.
CREATE TABLE bad_text (LIKE claims_as_text);
COPY bad_text (id, claim_date, status_code, age, group_code, day_count, outlier_indicator,
  first_day_code, treatment_count, charges, codes, second_codes, provider_effective_date,
  region_code, exclusion_indicator, first_day_indicator, blend_indicator, facility_rate,
  region_factor, facility_ratio, cost_ratio, site_code, wage_index_effective_date, area_index)
  FROM :'bad_csv' WITH (FORMAT csv, HEADER true);
CREATE TABLE bad_tool AS TABLE tool_priced WITH NO DATA;
COPY bad_tool (id, return_code, outcome, error, :figures) FROM :'bad_priced_csv'
  WITH (FORMAT csv, HEADER true);
SELECT count(*) > 0 AS bad_rows_loaded, count(*) = (SELECT count(*) FROM bad_tool) AS as_many_priced
  FROM bad_text;
SELECT * FROM differences('SELECT t.id, p.* FROM bad_text t, kvpay.price(t) p', 'TABLE bad_tool');
-- The same values in the typed table, where its SQL types can hold them.
CREATE TABLE bad_typed AS
  SELECT (json_populate_record(NULL::claims, to_json(t))).* FROM bad_text t WHERE t.id LIKE 'typed-%';
SELECT * FROM differences('SELECT t.id, p.* FROM bad_typed t, kvpay.price(t) p',
                          'SELECT * FROM bad_tool WHERE id LIKE ''typed-%''');
-- The cases: a "good" row priced, a "bad" one refused with its reason.
SELECT t.id, p.return_code IS NOT NULL AS priced, p.error
  FROM bad_text t, kvpay.price(t) p
 WHERE (p.error IS NULL) <> (t.id LIKE '%-good-%') OR p.error IS NOT NULL
 ORDER BY t.id;

-- A numeric value is read as the text the server writes for it: each value
-- here, in a numeric column and as that text, gives the same row (the same
-- message where it is refused), short and long, signed, with trailing
-- zeros, beyond any field, and not a number.
CREATE TABLE numeric_values (charges numeric);
INSERT INTO numeric_values VALUES (0), (-0.00), (0.5), (20000.00), (12.3400), (9999999.99),
  (1e-20), (-5), (-0.0001), (10000), (1e30), (123456789012345678901234567890.123456789),
  (1e60), ('NaN'), ('Infinity'), ('-Infinity');
SELECT left(n.charges::text, 24) AS value, p.error,
       ROW(p.*) IS NOT DISTINCT FROM ROW(t.*) AS same_as_text
  FROM numeric_values n, kvpay.price(n) p,
       kvpay.price((SELECT r FROM (SELECT n.charges::text AS charges) r)) t;

-- A date value is read as the text the server writes for it in ISO style,
-- as a numeric is: a year before 1 as its year BC, a year past 9999 whole.
SET datestyle = 'ISO, YMD';
CREATE TABLE date_values (claim_date date);
INSERT INTO date_values VALUES ('0001-01-01'), ('9999-12-31'), ('0001-12-31 BC'),
  ('0044-03-15 BC'), ('4713-01-01 BC'), ('10000-01-01'), ('infinity'), ('-infinity');
SELECT d.claim_date::text AS value, p.error,
       ROW(p.*) IS NOT DISTINCT FROM ROW(t.*) AS same_as_text
  FROM date_values d, kvpay.price(d) p,
       kvpay.price((SELECT r FROM (SELECT d.claim_date::text AS claim_date) r)) t;
RESET datestyle;

-- Columns of types that cannot hold a claim value exactly, or at all, are
-- refused for every row, naming the column; the query still goes on.
CREATE TABLE claims_float (id text, day_count integer, charges double precision, age real);
INSERT INTO claims_float VALUES ('float-1', 3, 20000.0, 40), ('float-2', 1, NULL, NULL);
SELECT f.id, p.return_code, p.error, p.total_payment FROM claims_float f, kvpay.price(f) p ORDER BY 1;
CREATE TABLE claims_odd (id text, exclusion_indicator boolean, claim_date date, age date);
INSERT INTO claims_odd VALUES ('odd-1', false, '2024-03-15', NULL);
SELECT o.id, p.error FROM claims_odd o, kvpay.price(o) p;
SELECT p.error FROM (SELECT DATE '2024-03-15' AS age) r, kvpay.price(r) p;
SELECT p.error FROM (SELECT 3 AS day_count, 4 AS day_count) r, kvpay.price(r) p;
-- A message longer than a short text holds (a type named with its schema,
-- which is not on the search path) is given whole.
CREATE SCHEMA a_schema_named_at_length_so_that_a_message_naming_it_is_long;
CREATE TYPE a_schema_named_at_length_so_that_a_message_naming_it_is_long.and_a_type_named_at_length_too
  AS (n integer);
SELECT length(p.error) AS length, p.error
  FROM (SELECT NULL::a_schema_named_at_length_so_that_a_message_naming_it_is_long.and_a_type_named_at_length_too
          AS claim_date) r,
       kvpay.price(r) p;

-- Not a row: a mistake in the query, which is an error.
SELECT kvpay.price(42);
