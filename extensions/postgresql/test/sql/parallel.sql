-- A forced parallel plan: four workers launched, each pricing its share of
-- the generated claims (table generated, from the test before), and the
-- rows the same as the tool's.
ALTER TABLE generated SET (parallel_workers = 4);
SET max_parallel_workers_per_gather = 4;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;

-- The plan of a query as EXPLAIN ANALYZE gives it, run.
CREATE FUNCTION analyzed(query text) RETURNS jsonb LANGUAGE plpgsql AS $$
DECLARE plan jsonb;
BEGIN
  EXECUTE 'EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF, SUMMARY OFF, FORMAT JSON) ' || query INTO plan;
  RETURN plan;
END $$;

\set priced 'SELECT g.id, p.* FROM generated g, kvpay.price(g) p'
\set total 'SELECT sum(p.total_payment) FROM generated g, kvpay.price(g) p'
-- Workers planned and launched, and the price function run below the Gather.
SELECT jsonb_path_query_first(plan, 'strict $.**."Workers Planned"')::int AS planned,
       jsonb_path_query_first(plan, 'strict $.**."Workers Launched"')::int AS launched,
       jsonb_path_exists(plan, 'strict $.**?(@."Node Type" == "Gather").**?(@."Function Name" == "price")')
         AS priced_in_workers
  FROM analyzed(:'priced') AS plan;
SELECT jsonb_path_query_first(plan, 'strict $.**."Workers Launched"')::int AS launched
  FROM analyzed(:'total') AS plan;

-- The same comparisons with the tool as without workers, run by four.
SELECT q.what, jsonb_path_query_first(analyzed(q.query), 'strict $.**."Workers Launched"')::int
         AS launched
  FROM (VALUES ('sql only', format('(%s) EXCEPT ALL TABLE tool_generated', :'priced')),
               ('tool only', format('TABLE tool_generated EXCEPT ALL (%s)', :'priced'))) q (what, query);
SELECT (:total) = (SELECT sum(total_payment) FROM tool_generated) AS same_total;
SELECT count(*) AS sql_only FROM ((:priced) EXCEPT ALL TABLE tool_generated) d;
SELECT count(*) AS tool_only FROM (TABLE tool_generated EXCEPT ALL (:priced)) d;
