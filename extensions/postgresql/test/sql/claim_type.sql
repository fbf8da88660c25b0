-- kvpay.claim: every claim column with its natural type, in a table made
-- (LIKE kvpay.claim), priced by generated columns (which cannot name the
-- whole row) as the tool prices the example claims (price's tables).
\getenv data KVPAY_TEST_DATA
\set claims_csv :data '/claims.csv'

-- The claim columns of the layout, none missing, none more, each of the
-- type its kind asks for; kvpay.check finds nothing to say.
SELECT c."column", c.kind, a.type
  FROM (SELECT "column", kind, ordinality AS n FROM kvpay.columns() WITH ORDINALITY
         WHERE direction = 'input') c
  FULL JOIN (SELECT attname::text, attnum, format_type(atttypid, atttypmod) AS type
               FROM pg_attribute WHERE attrelid = 'kvpay.claim'::regclass AND attnum > 0) a
    ON a.attname = c."column"
 ORDER BY a.attnum, c.n;
SELECT * FROM kvpay.check('kvpay.claim');

-- A table of the claim's columns, its payment and its priced row stored
-- by generated columns: every column named in ROW(...), in kvpay.claim's
-- order.
SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) AS claim_columns
  FROM pg_attribute WHERE attrelid = 'kvpay.claim'::regclass AND attnum > 0 \gset
CREATE TABLE claims_generated (
  id text PRIMARY KEY,
  LIKE kvpay.claim,
  payment numeric GENERATED ALWAYS AS (kvpay.total_payment(ROW(:claim_columns)::kvpay.claim)) STORED,
  priced kvpay.priced GENERATED ALWAYS AS (kvpay.price(ROW(:claim_columns)::kvpay.claim)) STORED);
COPY claims_generated (id, claim_date, status_code, age, group_code, day_count, outlier_indicator,
  first_day_code, treatment_count, charges, codes, second_codes, provider_effective_date,
  region_code, exclusion_indicator, first_day_indicator, blend_indicator, facility_rate,
  region_factor, facility_ratio, cost_ratio, site_code, wage_index_effective_date, area_index)
  FROM :'claims_csv' WITH (FORMAT csv, HEADER true);
SELECT count(*) > 0 AS claims_loaded FROM claims_generated;
SELECT * FROM differences('SELECT id, (priced).* FROM claims_generated', 'TABLE tool_priced');
SELECT count(*) AS payments_differ FROM claims_generated c JOIN tool_priced t USING (id)
 WHERE c.payment IS DISTINCT FROM t.total_payment;

-- A changed claim is priced again when it is stored: the generated
-- columns follow the row, a rejected claim has no payment.
UPDATE claims_generated SET age = 0 WHERE id = 'outlier-3d';
SELECT id, (priced).return_code, payment FROM claims_generated WHERE id = 'outlier-3d';

-- A claim written as a value of the type is the claim of the row.
SELECT count(*) AS rows_differ
  FROM claims c
 WHERE kvpay.price(c) IS DISTINCT FROM kvpay.price(ROW(c.claim_date, c.status_code, c.age,
         c.group_code, c.day_count, c.outlier_indicator, c.first_day_code, c.treatment_count,
         c.charges, c.codes, c.second_codes, c.region_code, c.provider_effective_date,
         c.exclusion_indicator, c.first_day_indicator, c.blend_indicator, c.facility_rate,
         c.region_factor, c.facility_ratio, c.cost_ratio, c.site_code,
         c.wage_index_effective_date, c.area_index)::kvpay.claim);
