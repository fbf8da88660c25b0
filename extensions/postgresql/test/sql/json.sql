-- kvpay.price_json and kvpay.explain: a JSON object as one row of JSON
-- Lines gives what `kvpay price` and `kvpay explain --json` write.
\getenv data KVPAY_TEST_DATA
\set claims_jsonl :data '/claims.jsonl'
\set priced_jsonl :data '/claims.priced.jsonl'

-- JSON Lines read whole lines (no delimiter or quote occurs in them).
CREATE TABLE json_lines (n bigserial, line jsonb);
CREATE TABLE tool_lines (n bigserial, line jsonb);
COPY json_lines (line) FROM :'claims_jsonl' WITH (FORMAT csv, DELIMITER e'\x01', QUOTE e'\x02');
COPY tool_lines (line) FROM :'priced_jsonl' WITH (FORMAT csv, DELIMITER e'\x01', QUOTE e'\x02');

SELECT count(*) > 0 AS lines_loaded, count(*) = (SELECT count(*) FROM tool_lines) AS as_many_priced
  FROM json_lines;
-- Lines whose row differs from the tool's.
SELECT j.n, j.line ->> 'id' AS id
  FROM json_lines j FULL JOIN tool_lines t ON t.n = j.n
 WHERE kvpay.price_json(j.line) IS DISTINCT FROM t.line
 ORDER BY 1;

-- The same bytes as the tool's row read as jsonb (record_image_eq compares
-- the stored images: the same numerics, digit for digit and scale for
-- scale).
SELECT count(*) AS lines_whose_image_differs
  FROM json_lines j JOIN tool_lines t ON t.n = j.n
 WHERE NOT record_image_eq(ROW(kvpay.price_json(j.line)), ROW(t.line));

-- Objects of every form, each answered as the tool's JSON reader answers
-- its text: values as strings, numbers, null, lists (also of an empty
-- code), escapes; and forms that are no plain claim (a boolean, an object,
-- a list of numbers, an id that is a number or null, a key in another
-- case, a scalar, an empty object).
CREATE TABLE json_forms (n int, claim jsonb);
INSERT INTO json_forms SELECT n, jsonb_set(j.line, '{id}', to_jsonb('form-' || n), true) || f.change
  FROM (SELECT line FROM json_lines WHERE line ->> 'id' = 'outlier-3d') j,
       (VALUES (1, '{}'::jsonb), (2, '{"codes": "A1;B2"}'), (3, '{"codes": ["A1", "", "B2"]}'),
               (4, '{"codes": []}'), (5, '{"day_count": "3", "age": "40"}'),
               (6, '{"charges": 12345.678}'), (7, '{"status_code": 30}'),
               (8, '{"site_code": "\u00e9\"1"}'), (9, '{"age": null, "charges": null}'),
               (10, '{"blend_indicator": true}'), (11, '{"codes": {"a": "b"}}'),
               (12, '{"codes": [1, 2]}'), (13, '{"Age": 40}'), (14, '{"day_count": ""}'),
               (15, '{"charges": 1e3}'), (16, '{"charges": -0.00}'),
               (17, '{"second_codes": "", "codes": [""]}')) AS f (n, change);
INSERT INTO json_forms VALUES (18, '{"id": 8, "day_count": 3}'), (19, '{"id": null, "age": 40}'),
  (20, '{"age": 40}'), (21, '{}'), (22, '"claim"'), (23, '[{"age": 40}]'), (24, 'null');
SELECT n, kvpay.price_json(claim) - 'calc_version' AS priced FROM json_forms ORDER BY n;
SELECT n, coalesce(kvpay.explain(claim) -> 'result', kvpay.explain(claim)) = kvpay.price_json(claim)
         AS result_as_priced,
       jsonb_array_length(kvpay.explain(claim) -> 'steps') AS steps
  FROM json_forms ORDER BY n;

-- price_json_array: a batch of claims in one array gives, element for
-- element and in its order, price_json's row (the example claims, then
-- the objects above, of every form).
CREATE TABLE json_batch AS
  SELECT row_number() OVER (ORDER BY k) AS k, claim
    FROM (SELECT n AS k, line AS claim FROM json_lines
          UNION ALL SELECT 1000 + n, claim FROM json_forms) c;
SELECT count(*) AS elements,
       count(*) FILTER (WHERE NOT record_image_eq(ROW(a.row), ROW(kvpay.price_json(b.claim))))
         AS differ_from_price_json
  FROM kvpay.price_json_array((SELECT jsonb_agg(claim ORDER BY k) FROM json_batch))
         WITH ORDINALITY AS a (row, k)
  FULL JOIN json_batch b USING (k);
SELECT count(*) AS elements FROM kvpay.price_json_array('[]');
SELECT kvpay.price_json_array('[null, 1, {"id": "batch-1", "day_count": "x"}]');
SELECT kvpay.price_json_array('{"id": "not-a-batch"}');
SELECT kvpay.price_json_array('"claims"');

-- A row that cannot be read: its id and the tool's message.
SELECT kvpay.price_json('{"id": "bad-1", "day_count": "three"}');
SELECT kvpay.price_json('{"id": 7, "codes": [1, 2]}');
SELECT kvpay.price_json('{"no_such_column": 1}');
SELECT kvpay.price_json('[1, 2]');

-- The same claim as a table's row and as its JSON object gives the same
-- figures: the row of kvpay.price without its NULLs is the JSON row. (The
-- table is shaped as the typed table of the test price.)
CREATE TABLE json_claims (LIKE claims);
INSERT INTO json_claims SELECT * FROM jsonb_populate_recordset(NULL::json_claims,
  (SELECT jsonb_agg(line) FROM json_lines));
SELECT c.id
  FROM json_claims c, kvpay.price(c) p
 WHERE jsonb_strip_nulls(jsonb_build_object('id', c.id) || to_jsonb(p))
       <> kvpay.price_json(jsonb_strip_nulls(to_jsonb(c)));
SELECT count(*) > 0 AS compared FROM json_claims;

-- explain: the document of kvpay explain --json, less the place in a file
-- that only a claim read from a file has.
SELECT j.line ->> 'id' AS id,
       kvpay.explain(j.line) = pg_read_file(format('%s/%s.explain.json', :'data', j.line ->> 'id'))::jsonb
         - 'input' - 'line' - 'row' AS same_as_the_tool,
       jsonb_array_length(kvpay.explain(j.line) -> 'steps') > 0 AS has_steps,
       length(kvpay.explain(j.line)::text) > 8192 AS longer_than_8k,
       record_image_eq(ROW(kvpay.explain(j.line)),
                       ROW(pg_read_file(format('%s/%s.explain.json', :'data', j.line ->> 'id'))::jsonb
                           - 'input' - 'line' - 'row')) AS same_image
  FROM json_lines j
 WHERE j.line ->> 'id' IN ('outlier-3d', 'factors-25d')
 ORDER BY 1;
-- Claims whose explanation is not the tool's, in value or in the image
-- stored.
\set explained :data '/claims.explain.json'
SELECT count(*) > 0 AS explained FROM json_lines;
SELECT j.n, j.line ->> 'id' AS id
  FROM json_lines j
  FULL JOIN jsonb_array_elements(pg_read_file(:'explained')::jsonb) WITH ORDINALITY t(doc, n)
       ON t.n = j.n
 WHERE record_image_eq(ROW(kvpay.explain(j.line)), ROW(t.doc - 'input' - 'line' - 'row'))
       IS NOT TRUE
 ORDER BY 1;
SELECT kvpay.explain('{"id": "bad-2", "age": -4}');
