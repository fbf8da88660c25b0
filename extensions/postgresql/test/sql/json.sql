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
       length(kvpay.explain(j.line)::text) > 8192 AS longer_than_8k
  FROM json_lines j
 WHERE j.line ->> 'id' IN ('outlier-3d', 'factors-25d')
 ORDER BY 1;
SELECT kvpay.explain('{"id": "bad-2", "age": -4}');
