-- kvpay.total_payment(row) and kvpay.return_code(row): one figure of a
-- priced claim, as kvpay.price gives it and as the tool writes it, for
-- claims priced, rejected and unreadable (price's tables), and for rows of
-- every kind kvpay.price takes.
CREATE FUNCTION figure_counts(source regclass, tool regclass,
  OUT rows bigint, OUT differ_from_the_tool bigint, OUT differ_from_price bigint,
  OUT with_a_payment bigint, OUT unreadable bigint) LANGUAGE plpgsql AS $$
BEGIN
  EXECUTE format($q$
    SELECT count(*),
           count(*) FILTER (WHERE kvpay.total_payment(s) IS DISTINCT FROM t.total_payment
                               OR kvpay.return_code(s) IS DISTINCT FROM t.return_code),
           count(*) FILTER (WHERE NOT record_image_eq(ROW(kvpay.total_payment(s)),
                                                      ROW((kvpay.price(s)).total_payment))),
           count(*) FILTER (WHERE kvpay.total_payment(s) IS NOT NULL),
           count(*) FILTER (WHERE kvpay.return_code(s) IS NULL)
      FROM %s s JOIN %s t USING (id)$q$, source, tool)
    INTO rows, differ_from_the_tool, differ_from_price, with_a_payment, unreadable;
END
$$;
SELECT t.source, f.*
  FROM (VALUES ('claims', 'tool_priced'), ('claims_as_text', 'tool_priced'),
               ('bad_text', 'bad_tool')) AS t (source, tool),
       figure_counts(t.source::regclass, t.tool::regclass) f
 ORDER BY 1;

-- A record, a row of no claim column and a refused column: NULL, as the
-- row's figures are; a value that is no row is refused as kvpay.price
-- refuses it.
SELECT kvpay.total_payment(r) AS total, kvpay.return_code(r) AS code
  FROM (SELECT 'x' AS id, 3 AS day_count) r;
SELECT kvpay.total_payment(r) AS total, kvpay.return_code(r) AS code
  FROM (SELECT 1 AS nothing) r;
SELECT f.id, kvpay.total_payment(f) AS total, kvpay.return_code(f) AS code
  FROM claims_float f ORDER BY 1;
SELECT kvpay.total_payment(42);
