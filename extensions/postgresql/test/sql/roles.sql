-- Who may use the extension. An ordinary role calls every function of the
-- extension that the superuser created (catalog's). A database owner, not a
-- superuser, creates it in a database of its own, where an ordinary role
-- calls it too; the install script, which the server runs as the superuser
-- for that owner, calls none of the functions the owner put beforehand in a
-- schema kvpay. Without that schema, the script makes it, for the extension.
CREATE ROLE regress_kvpay_reader;
CREATE ROLE regress_kvpay_owner;
-- A call of each function.
\set calls 'SELECT kvpay.version() IS NOT NULL AS version, (SELECT count(*) > 0 FROM kvpay.columns()) AS columns, (SELECT count(*) > 0 FROM kvpay.codes()) AS codes, (SELECT count(*) > 0 FROM kvpay.check(ROW(1))) AS check, (SELECT p.return_code IS NOT NULL FROM (SELECT 3 AS day_count) r, kvpay.price(r) p) AS price, kvpay.price_json(jsonb_build_object()) IS NOT NULL AS price_json, kvpay.explain(jsonb_build_object()) IS NOT NULL AS explain'

SET ROLE regress_kvpay_reader;
:calls;
RESET ROLE;

CREATE DATABASE regress_kvpay_owned OWNER regress_kvpay_owner;
\c regress_kvpay_owned
SET ROLE regress_kvpay_owner;
-- The owner's function bears the name of one the install script calls, and
-- a better match for its arguments than the server's; each call of it is
-- written down, with the role it ran as.
CREATE TABLE called (role name);
CREATE SCHEMA kvpay;
CREATE FUNCTION kvpay.format(text, text) RETURNS text LANGUAGE sql
  AS 'INSERT INTO public.called VALUES (current_user) RETURNING pg_catalog.format($1, $2)';
CREATE EXTENSION kvpay;
SELECT role AS called_as FROM called;
SELECT r.rolname AS extension_owner
  FROM pg_extension e JOIN pg_roles r ON r.oid = e.extowner WHERE e.extname = 'kvpay';
-- The extension's functions are the superuser's: the owner's is only its own.
SELECT p.oid::regprocedure AS owned_by_the_database_owner
  FROM pg_proc p
 WHERE p.pronamespace = 'kvpay'::regnamespace AND p.proowner = 'regress_kvpay_owner'::regrole;
:calls;
SET ROLE regress_kvpay_reader;
:calls;
RESET ROLE;

-- Without a schema kvpay made beforehand, the script makes it: the
-- superuser's, as the functions are, and the extension's, which its owner
-- drops with it.
CREATE DATABASE regress_kvpay_owned_plain OWNER regress_kvpay_owner;
\c regress_kvpay_owned_plain
SET ROLE regress_kvpay_owner;
CREATE EXTENSION kvpay;
SELECT n.nspowner::regrole AS schema_owner, e.extowner::regrole AS extension_owner
  FROM pg_namespace n, pg_extension e WHERE n.nspname = 'kvpay' AND e.extname = 'kvpay';
:calls;
DROP EXTENSION kvpay;
SELECT count(*) AS schemas_kvpay FROM pg_namespace WHERE nspname = 'kvpay';
RESET ROLE;

\c kvpay_regress
DROP DATABASE regress_kvpay_owned;
DROP DATABASE regress_kvpay_owned_plain;
DROP ROLE regress_kvpay_reader, regress_kvpay_owner;
