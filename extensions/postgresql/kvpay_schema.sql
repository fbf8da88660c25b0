-- kvpay @KVPAY_PG_EXTENSION_VERSION@: the KVPAY042 payment-calculation routine in SQL.
\echo Use "CREATE EXTENSION kvpay" to load this file. \quit

-- The install script of the current version: the schema kvpay, created
-- here so that it belongs to the extension (DROP EXTENSION removes it, and
-- a dump creates it with the extension), then the scripts of every version
-- in turn, as an update from the first one would run them.
--
-- A schema kvpay that is there already is used as it is: a database that
-- had version 0.1.0, whose schema was made for the extension beforehand
-- (the extension is in it, so it cannot belong to it), is dumped with that
-- schema, and its restore creates the extension in it.
DO $$
BEGIN
  IF pg_catalog.to_regnamespace('kvpay') IS NULL THEN
    CREATE SCHEMA kvpay;
  END IF;
END
$$;

