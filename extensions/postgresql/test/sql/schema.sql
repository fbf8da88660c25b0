-- The schema kvpay belongs to the extension: DROP EXTENSION removes it, and
-- a dump creates the extension alone, which makes the schema again. A
-- database created at version 0.1.0 keeps its schema apart from the
-- extension (which is in it): its dump creates the schema, then the
-- extension in it, at the installed version.
-- Of the schema kvpay: whether it belongs to the extension, and what it holds.
\set schema 'SELECT n.nspname, (SELECT count(*) > 0 FROM pg_depend d JOIN pg_extension e ON e.oid = d.refobjid WHERE d.classid = ''pg_namespace''::regclass AND d.objid = n.oid AND d.deptype = ''e'' AND e.extname = ''kvpay'') AS belongs_to_the_extension, (SELECT count(*) FROM pg_proc p WHERE p.pronamespace = n.oid) > 0 AS has_functions FROM pg_namespace n WHERE n.nspname = ''kvpay'''
\set price 'SELECT p.return_code, e.extversion = a.default_version AS at_the_installed_version FROM (SELECT 3 AS day_count) r, kvpay.price(r) p, pg_extension e JOIN pg_available_extensions a ON a.name = e.extname WHERE e.extname = ''kvpay'''

CREATE DATABASE regress_kvpay_fresh;
CREATE DATABASE regress_kvpay_fresh_restored;
CREATE DATABASE regress_kvpay_old;
CREATE DATABASE regress_kvpay_old_restored;

\c regress_kvpay_fresh
CREATE EXTENSION kvpay;
:schema;
-- The statements of its dump that create something: the extension alone.
\! "$KVPAY_TEST_PG_BINDIR/pg_dump" -d regress_kvpay_fresh | grep -E '^(CREATE|ALTER|GRANT) '
\! "$KVPAY_TEST_PG_BINDIR/pg_dump" -d regress_kvpay_fresh | "$KVPAY_TEST_PG_BINDIR/psql" -X -q -o /dev/null -v ON_ERROR_STOP=1 -d regress_kvpay_fresh_restored
DROP EXTENSION kvpay;
:schema;

\c regress_kvpay_fresh_restored
:schema;
:price;

-- Version 0.1.0, as it was released: the schema made for it beforehand.
\c regress_kvpay_old
CREATE EXTENSION kvpay VERSION '0.1.0';
:schema;
\! "$KVPAY_TEST_PG_BINDIR/pg_dump" -d regress_kvpay_old | grep -E '^(CREATE|ALTER|GRANT) '
\! "$KVPAY_TEST_PG_BINDIR/pg_dump" -d regress_kvpay_old | "$KVPAY_TEST_PG_BINDIR/psql" -X -q -o /dev/null -v ON_ERROR_STOP=1 -d regress_kvpay_old_restored
-- Updated, it keeps the schema apart: DROP EXTENSION leaves it, empty.
ALTER EXTENSION kvpay UPDATE;
:schema;
DROP EXTENSION kvpay;
:schema;
DROP SCHEMA kvpay;

\c regress_kvpay_old_restored
:schema;
:price;

\c kvpay_regress
DROP DATABASE regress_kvpay_fresh;
DROP DATABASE regress_kvpay_fresh_restored;
DROP DATABASE regress_kvpay_old;
DROP DATABASE regress_kvpay_old_restored;
