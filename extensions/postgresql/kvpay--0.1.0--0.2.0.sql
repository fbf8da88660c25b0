-- kvpay 0.1.0 to 0.2.0.
\echo Use "ALTER EXTENSION kvpay UPDATE" to load this file. \quit

-- Every role may call the functions: they read nothing but their arguments.
GRANT USAGE ON SCHEMA kvpay TO PUBLIC;

-- The library's version changes with an update of the extension, so no plan
-- may keep it as a constant.
ALTER FUNCTION kvpay.version() STABLE;

-- What keeps a table's or a row type's columns from being read as a claim:
-- the claim columns it lacks, the columns no claim column matches (and
-- those that differ from one in case only), the columns of refused types.
-- Stable: the answer is the table's columns as they are now. The row type
-- is named by a value of it (NULL::claims), so that version is not strict.
CREATE FUNCTION kvpay.check(claim regclass)
  RETURNS TABLE (claim_column text, row_column text, problem text)
  AS 'MODULE_PATHNAME', 'kvpay_sql_check_relation'
  LANGUAGE C STABLE STRICT PARALLEL SAFE ROWS 30;
COMMENT ON FUNCTION kvpay.check(regclass) IS
  'what in a table''s columns keeps kvpay.price from reading its rows as claims';
-- (A literal, kvpay.check('claims'), fits both regclass and anyelement: it
-- is taken as a text, the name of the relation.)
CREATE FUNCTION kvpay.check(claim text)
  RETURNS TABLE (claim_column text, row_column text, problem text)
  AS 'MODULE_PATHNAME', 'kvpay_sql_check_name'
  LANGUAGE C STABLE STRICT PARALLEL SAFE ROWS 30;
COMMENT ON FUNCTION kvpay.check(text) IS
  'what in a named table''s columns keeps kvpay.price from reading its rows as claims';
CREATE FUNCTION kvpay.check(claim anyelement)
  RETURNS TABLE (claim_column text, row_column text, problem text)
  AS 'MODULE_PATHNAME', 'kvpay_sql_check_type'
  LANGUAGE C STABLE PARALLEL SAFE ROWS 30;
COMMENT ON FUNCTION kvpay.check(anyelement) IS
  'what in a row type''s columns keeps kvpay.price from reading its rows as claims';

-- One figure of a priced claim, for queries that need no more: without
-- the row of kvpay.priced. NULL where kvpay.price gives NULL.
CREATE FUNCTION kvpay.total_payment(claim anyelement) RETURNS numeric
  AS 'MODULE_PATHNAME', 'kvpay_sql_total_payment'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE COST 100;
COMMENT ON FUNCTION kvpay.total_payment(anyelement) IS
  'the total payment of a row priced as a claim, as (kvpay.price(claim)).total_payment';
CREATE FUNCTION kvpay.return_code(claim anyelement) RETURNS text
  AS 'MODULE_PATHNAME', 'kvpay_sql_return_code'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE COST 100;
COMMENT ON FUNCTION kvpay.return_code(anyelement) IS
  'the return code of a row priced as a claim, as (kvpay.price(claim)).return_code';

-- A batch of claims in one call, for an application that sends them as
-- one parameter: the row of kvpay.price_json for each element of an
-- array, in its order.
CREATE FUNCTION kvpay.price_json_array(claims jsonb) RETURNS SETOF jsonb
  AS 'MODULE_PATHNAME', 'kvpay_sql_price_json_array'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE COST 100 ROWS 100;
COMMENT ON FUNCTION kvpay.price_json_array(jsonb) IS
  'prices each claim of a JSON array as kvpay.price_json does, in the array''s order';

-- kvpay.claim: every claim column, in the layout's order, with its natural
-- SQL type (a date field date, a digit field numeric, without a scale, so
-- that storing a value rounds nothing, any other text), so that a claim can
-- be written as ROW(...)::kvpay.claim where no whole row can be named (a
-- generated column), and a table declared (LIKE kvpay.claim).
DO $$
BEGIN
  EXECUTE pg_catalog.format('CREATE TYPE kvpay.claim AS (%s)',
    (SELECT pg_catalog.string_agg(pg_catalog.format('%I %s', c."column",
              CASE WHEN c.kind OPERATOR(pg_catalog.=) 'date' THEN 'pg_catalog.date'
                   WHEN c.kind OPERATOR(pg_catalog.=) 'text' THEN 'pg_catalog.text'
                   ELSE 'pg_catalog.numeric' END), ', ' ORDER BY c.n)
       FROM kvpay.columns() WITH ORDINALITY AS c (record, name, "column", "offset", width,
                                                  decimals, entries, kind, direction, n)
      WHERE c.direction OPERATOR(pg_catalog.=) 'input'));
END
$$;
COMMENT ON TYPE kvpay.claim IS 'one claim: every claim column with its SQL type';
