-- kvpay 0.1.0: the KVPAY042 payment-calculation routine in SQL.
\echo Use "CREATE EXTENSION kvpay" to load this file. \quit

-- Every function is immutable and parallel safe: the routine keeps nothing
-- between calls and reads nothing but its arguments, so PostgreSQL may run
-- it in parallel workers. No claim data raises an error.
--
-- The script may run as the superuser on behalf of a database owner, in a
-- schema kvpay that owner made; so every function and operator it calls is
-- named with its schema, and none of that owner's can be chosen instead.

CREATE FUNCTION kvpay.version() RETURNS text
  AS 'MODULE_PATHNAME', 'kvpay_sql_version'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION kvpay.version() IS 'the version of the kvpay library in the extension';

CREATE FUNCTION kvpay.columns()
  RETURNS TABLE (record text, name text, "column" text, "offset" integer, width integer,
                 decimals integer, entries integer, kind text, direction text)
  AS 'MODULE_PATHNAME', 'kvpay_sql_columns'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE ROWS 100;
COMMENT ON FUNCTION kvpay.columns() IS 'every field of the records, from the library''s layout description';

CREATE FUNCTION kvpay.codes()
  RETURNS TABLE (code text, name text, outcome text, calculated boolean)
  AS 'MODULE_PATHNAME', 'kvpay_sql_codes'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE ROWS 10;
COMMENT ON FUNCTION kvpay.codes() IS 'the return codes of the routine';

-- kvpay.priced: return_code, outcome, error and calc_version, then every
-- figure the tool writes, under its column name, as numeric at its field's
-- scale. The figures come from the library's layout description.
CREATE FUNCTION kvpay.priced_columns() RETURNS TABLE (name text, type text)
  AS 'MODULE_PATHNAME', 'kvpay_sql_priced_columns'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
DO $$
BEGIN
  EXECUTE pg_catalog.format(
    'CREATE TYPE kvpay.priced AS (return_code text, outcome text, error text, '
    'calc_version text%s)',
    (SELECT pg_catalog.string_agg(pg_catalog.format(', %I %s', c.name, c.type), '' ORDER BY c.n)
       FROM kvpay.priced_columns() WITH ORDINALITY AS c (name, type, n)
      WHERE c.name OPERATOR(pg_catalog.<>) 'calc_version'));
END
$$;
DROP FUNCTION kvpay.priced_columns();
COMMENT ON TYPE kvpay.priced IS 'one priced claim: the row kvpay price writes, figures as numeric';

CREATE FUNCTION kvpay.price(claim anyelement) RETURNS kvpay.priced
  AS 'MODULE_PATHNAME', 'kvpay_sql_price'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE COST 100;
COMMENT ON FUNCTION kvpay.price(anyelement) IS
  'prices a row as a claim: its columns matched by name to the claim columns';

CREATE FUNCTION kvpay.price_json(claim jsonb) RETURNS jsonb
  AS 'MODULE_PATHNAME', 'kvpay_sql_price_json'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE COST 100;
COMMENT ON FUNCTION kvpay.price_json(jsonb) IS
  'prices a claim given as a JSON object; the row kvpay price writes in JSON Lines';

CREATE FUNCTION kvpay.explain(claim jsonb) RETURNS jsonb
  AS 'MODULE_PATHNAME', 'kvpay_sql_explain'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE COST 100;
COMMENT ON FUNCTION kvpay.explain(jsonb) IS
  'every step of the calculation of a claim given as a JSON object, as kvpay explain --json';
