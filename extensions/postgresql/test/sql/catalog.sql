-- The extension's objects: created in the schema kvpay, every function
-- parallel safe and immutable (but version() and check(), see below),
-- and the descriptions taken from the library.
CREATE EXTENSION kvpay;
\getenv version KVPAY_TEST_VERSION
\getenv extension_version KVPAY_TEST_EXTENSION_VERSION

SELECT nspname FROM pg_namespace WHERE nspname = 'kvpay';
SELECT kvpay.version() = :'version' AS version_is_the_library_s;
SELECT extversion = :'extension_version' AS installed_at_the_default_version
  FROM pg_extension WHERE extname = 'kvpay';

-- Functions that PostgreSQL could not run in a parallel worker, that it
-- might not fold as immutable (or might keep as a constant: version(), and
-- check(), which reads a table's columns as they are now), or that would
-- run as their owner.
SELECT p.proname, p.provolatile, p.proparallel, p.prosecdef
  FROM pg_proc p
 WHERE p.pronamespace = 'kvpay'::regnamespace
   AND (p.provolatile <> CASE WHEN p.proname IN ('version', 'check') THEN 's' ELSE 'i' END
        OR p.proparallel <> 's' OR p.prosecdef)
 ORDER BY 1;
SELECT count(*) > 0 AS has_functions FROM pg_proc WHERE pronamespace = 'kvpay'::regnamespace;

-- kvpay.priced: the code columns, then each figure the layout reports
-- (the result and payment fields the call writes), as numeric at its
-- field's scale or as text. Shown are the figures that do not agree.
WITH priced AS (
  SELECT a.attname::text AS name, a.attnum,
         format_type(a.atttypid, a.atttypmod) AS type
    FROM pg_attribute a
   WHERE a.attrelid = 'kvpay.priced'::regclass AND a.attnum > 0 AND NOT a.attisdropped),
reported AS (
  SELECT c."column" AS name,
         CASE c.kind WHEN 'text' THEN 'text'
              ELSE format('numeric(%s,%s)', c.width, c.decimals) END AS type
    FROM kvpay.columns() c
   WHERE c.record IN ('result', 'payment') AND c.direction = 'output')
SELECT coalesce(p.name, r.name) AS figure, p.type AS in_priced, r.type AS in_layout
  FROM priced p FULL JOIN reported r ON p.name = r.name
 WHERE p.type IS DISTINCT FROM r.type
   AND coalesce(p.name, r.name) NOT IN ('return_code', 'outcome', 'error');
SELECT string_agg(attname, ', ' ORDER BY attnum) AS first_columns
  FROM pg_attribute
 WHERE attrelid = 'kvpay.priced'::regclass AND attnum BETWEEN 1 AND 4;

-- kvpay.columns(): one row per field, each field inside its record and
-- never overlapping the next; code lists split into equal entries.
SELECT c.record, c.name
  FROM (SELECT *, lead("offset") OVER (PARTITION BY record ORDER BY "offset") AS next
          FROM kvpay.columns()) c
 WHERE c."offset" < 0 OR c.width < 1 OR c."offset" + c.width > coalesce(c.next, c."offset" + c.width)
    OR c.width % c.entries <> 0 OR c.decimals > c.width;
SELECT count(DISTINCT record) AS records FROM kvpay.columns();

-- kvpay.codes(): the calculated codes are "00" and "02".
SELECT code, calculated FROM kvpay.codes() WHERE calculated ORDER BY code;
SELECT count(*) > 0 AS has_rejections FROM kvpay.codes() WHERE NOT calculated;
