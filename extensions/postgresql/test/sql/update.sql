-- An update: a database where version 0.1.0 of the extension was created,
-- brought to the installed version by ALTER EXTENSION kvpay UPDATE, has
-- the objects of one where the extension was created at that version
-- (catalog's).
\getenv extension_version KVPAY_TEST_EXTENSION_VERSION
-- The extension's objects as text: the schema's privileges, each function's
-- definition and privileges, the columns of kvpay.priced.
SELECT $query$
  SELECT concat_ws(E'\n',
    (SELECT nspacl::text FROM pg_namespace WHERE nspname = 'kvpay'),
    (SELECT string_agg(pg_get_functiondef(oid) || coalesce(proacl::text, ''), E'\n'
                       ORDER BY oid::regprocedure::text)
       FROM pg_proc WHERE pronamespace = 'kvpay'::regnamespace),
    (SELECT string_agg(attname || ' ' || format_type(atttypid, atttypmod), ', ' ORDER BY attnum)
       FROM pg_attribute WHERE attrelid = 'kvpay.priced'::regclass AND attnum > 0)) AS objects
$query$ AS objects \gset

CREATE DATABASE regress_kvpay_updated;
\c regress_kvpay_updated
CREATE EXTENSION kvpay VERSION '0.1.0';
-- As 0.1.0 made them: the schema open to its owner only, version() immutable.
SELECT nspacl FROM pg_namespace WHERE nspname = 'kvpay';
SELECT provolatile FROM pg_proc WHERE oid = 'kvpay.version()'::regprocedure;
ALTER EXTENSION kvpay UPDATE;
SELECT extversion = :'extension_version' AS at_the_installed_version
  FROM pg_extension WHERE extname = 'kvpay';
SELECT nspacl FROM pg_namespace WHERE nspname = 'kvpay';
SELECT provolatile FROM pg_proc WHERE oid = 'kvpay.version()'::regprocedure;
:objects \gset updated_

\c kvpay_regress
:objects \gset created_
SELECT :'updated_objects' = :'created_objects' AS as_if_created_at_that_version;
DROP DATABASE regress_kvpay_updated;
