-- An update: a database where version 0.1.0 of the extension was created,
-- with priced rows stored in it and a view over kvpay.price, brought to the
-- installed version by ALTER EXTENSION kvpay UPDATE, keeps its rows and
-- view working and has the objects of one where the extension was created
-- at that version (catalog's).
\getenv extension_version KVPAY_TEST_EXTENSION_VERSION
-- The extension's objects, a line each: its members (as \dx+ lists them;
-- but the schema, which a database of 0.1.0 made before the extension, so
-- that it cannot belong to it: see the README), the schema's privileges,
-- each function's definition (on one line), privileges and comment, each
-- type's columns and comment.
SELECT $query$
  SELECT string_agg(line, E'\n' ORDER BY line) AS objects FROM (
    SELECT 'member: ' || pg_describe_object(classid, objid, objsubid) AS line
      FROM pg_depend
     WHERE refclassid = 'pg_extension'::regclass AND deptype = 'e'
       AND refobjid = (SELECT oid FROM pg_extension WHERE extname = 'kvpay')
       AND classid <> 'pg_namespace'::regclass
    UNION ALL
    SELECT 'schema: ' || coalesce(nspacl::text, '') FROM pg_namespace WHERE nspname = 'kvpay'
    UNION ALL
    SELECT 'function: ' || replace(pg_get_functiondef(oid), E'\n', ' ')
           || coalesce(proacl::text, '') || ' -- ' || coalesce(obj_description(oid, 'pg_proc'), '')
      FROM pg_proc WHERE pronamespace = 'kvpay'::regnamespace
    UNION ALL
    SELECT 'type: ' || t.typname || ' ('
           || (SELECT string_agg(attname || ' ' || format_type(atttypid, atttypmod), ', '
                                 ORDER BY attnum)
                 FROM pg_attribute WHERE attrelid = t.typrelid AND attnum > 0)
           || ') -- ' || coalesce(obj_description(t.oid, 'pg_type'), '')
      FROM pg_type t WHERE t.typnamespace = 'kvpay'::regnamespace AND t.typtype = 'c') o
$query$ AS objects \gset

CREATE DATABASE regress_kvpay_updated;
\c regress_kvpay_updated
CREATE EXTENSION kvpay VERSION '0.1.0';
-- As 0.1.0 made them: the schema open to its owner only, version() immutable.
SELECT nspacl FROM pg_namespace WHERE nspname = 'kvpay';
SELECT provolatile FROM pg_proc WHERE oid = 'kvpay.version()'::regprocedure;

-- What a database of 0.1.0 holds: claims, their priced rows stored in a
-- column of kvpay.priced, and a view that prices them when it is read.
CREATE TABLE claims (id text PRIMARY KEY, claim_date text, status_code text, age integer,
  group_code text, day_count integer, outlier_indicator text, treatment_count integer,
  charges numeric, provider_effective_date text, exclusion_indicator text,
  first_day_indicator text, blend_indicator text, facility_rate numeric, facility_ratio numeric,
  cost_ratio numeric, site_code text, wage_index_effective_date text, area_index numeric);
INSERT INTO claims VALUES
  ('neutral-3d', '20240315', '30', 40, '100', 3, 'N', 0, 0.00, '20240101', 'N', 'N', '4', 0.00, 0,
   0.500, '001', '20240101', 1.0000),
  ('high-charges', '20240315', '30', 40, '100', 3, 'N', 0, 20000.00, '20240101', 'N', 'N', '4',
   0.00, 0, 0.500, '001', '20240101', 1.0000),
  ('reject-57', '20240315', '30', 0, '100', 3, 'N', 0, 0.00, '20240101', 'N', 'N', '4', 0.00, 0,
   0.500, '001', '20240101', 1.0000),
  ('bad-age', '20240315', '30', -4, '100', 3, 'N', 0, 0.00, '20240101', 'N', 'N', '4', 0.00, 0,
   0.500, '001', '20240101', 1.0000);
CREATE TABLE stored (id text PRIMARY KEY, priced kvpay.priced);
INSERT INTO stored SELECT c.id, kvpay.price(c) FROM claims c;
CREATE VIEW priced_claims AS
  SELECT c.id, p.return_code, p.error, p.total_payment FROM claims c, kvpay.price(c) p;
CREATE TABLE seen_before AS TABLE priced_claims;

ALTER EXTENSION kvpay UPDATE;
SELECT extversion = :'extension_version' AS at_the_installed_version
  FROM pg_extension WHERE extname = 'kvpay';
SELECT nspacl FROM pg_namespace WHERE nspname = 'kvpay';
SELECT provolatile FROM pg_proc WHERE oid = 'kvpay.version()'::regprocedure;

-- The view reads as before, the stored rows are the rows kvpay.price gives
-- now, and the functions of the new version read them.
SELECT v.id, v.return_code, v.error, v.total_payment,
       ROW(v.*) IS NOT DISTINCT FROM ROW(b.*) AS as_before
  FROM priced_claims v FULL JOIN seen_before b USING (id) ORDER BY 1;
SELECT s.id, s.priced IS NOT DISTINCT FROM kvpay.price(c) AS stored_as_priced_now,
       (s.priced).total_payment IS NOT DISTINCT FROM kvpay.total_payment(c) AS total_payment,
       (s.priced).return_code IS NOT DISTINCT FROM kvpay.return_code(c) AS return_code
  FROM stored s JOIN claims c USING (id) ORDER BY 1;
:objects \gset updated_

\c kvpay_regress
:objects \gset created_
-- The objects of one and not the other (none).
SELECT 'updated only' AS side, o FROM regexp_split_to_table(:'updated_objects', E'\n') o
EXCEPT SELECT 'updated only', o FROM regexp_split_to_table(:'created_objects', E'\n') o
UNION ALL
(SELECT 'created only', o FROM regexp_split_to_table(:'created_objects', E'\n') o
 EXCEPT SELECT 'created only', o FROM regexp_split_to_table(:'updated_objects', E'\n') o)
ORDER BY 1, 2;
SELECT count(*) FILTER (WHERE o LIKE 'member: %') AS members,
       count(*) FILTER (WHERE o LIKE 'type: %') AS types
  FROM regexp_split_to_table(:'created_objects', E'\n') o;
DROP DATABASE regress_kvpay_updated;
