-- kvpay.price on a table whose columns are dropped, added, renamed and
-- retyped inside a transaction. A PL/pgSQL function keeps its call of
-- kvpay.price for the whole transaction, while ALTER TABLE keeps the row
-- type's id: each call must still read the row as it now is. The rows
-- priced from SQL, from a SQL function and from a PL/pgSQL function are
-- compared with the same rows copied into a table made then, whose row type
-- no call has seen. (Uses price's table claims.)
CREATE TABLE altered AS TABLE claims;
CREATE FUNCTION pay_plpgsql(r altered) RETURNS kvpay.priced LANGUAGE plpgsql AS $$
BEGIN
  RETURN kvpay.price(r);
END $$;
CREATE FUNCTION pay_sql(r altered) RETURNS kvpay.priced LANGUAGE sql AS 'SELECT kvpay.price(r)';

-- The calls that price some row otherwise than the fresh copy, or NULL.
CREATE FUNCTION stale_calls() RETURNS text LANGUAGE plpgsql AS $$
DECLARE
  call_of_a text;
  stale text[] := '{}';
BEGIN
  CREATE TEMP TABLE fresh AS TABLE altered;
  FOREACH call_of_a IN ARRAY ARRAY['kvpay.price(a)', 'pay_sql(a)', 'pay_plpgsql(a)'] LOOP
    IF EXISTS (SELECT FROM differences(format('SELECT a.id, p.* FROM altered a, %s p', call_of_a),
                                       'SELECT f.id, p.* FROM fresh f, kvpay.price(f) p')) THEN
      stale := stale || call_of_a;
    END IF;
  END LOOP;
  DROP TABLE fresh;
  RETURN nullif(array_to_string(stale, ', '), '');
END $$;

-- One change, made after every call has priced the rows, then undone: the
-- calls that priced a row otherwise than the fresh copy, the error a call
-- raised, and whether the change gave some claim another price than the
-- unaltered claims have (where it did, a call that read the row as it was
-- would differ).
CREATE FUNCTION after_change(change text, OUT stale text, OUT error text,
                             OUT prices_changed boolean) LANGUAGE plpgsql AS $$
BEGIN
  PERFORM stale_calls();
  BEGIN
    EXECUTE 'ALTER TABLE altered ' || change;
    stale := stale_calls();
    prices_changed := EXISTS (SELECT FROM altered a JOIN claims c ON c.id = a.id
                               WHERE kvpay.price(a) IS DISTINCT FROM kvpay.price(c));
    RAISE SQLSTATE 'KVUND';
  EXCEPTION
    WHEN SQLSTATE 'KVUND' THEN NULL;
    WHEN OTHERS THEN error := SQLERRM;
  END;
END $$;

-- Each change in a transaction of its own (once a call has failed, PL/pgSQL
-- no longer keeps it for the rest of the transaction). (A column added
-- with a default is not written into the stored rows, which lack it; it
-- reads as the default.)
CREATE TABLE changes (n serial, change text, stale text, error text, prices_changed boolean);
CREATE PROCEDURE make_changes(VARIADIC changes text[]) LANGUAGE plpgsql AS $$
DECLARE
  change text;
BEGIN
  FOREACH change IN ARRAY changes LOOP
    INSERT INTO changes (change, stale, error, prices_changed)
      SELECT change, a.* FROM after_change(change) a;
    COMMIT;
  END LOOP;
END $$;
CALL make_changes('DROP COLUMN age',
                  'ADD COLUMN note text',
                  'DROP COLUMN age, ADD COLUMN age integer DEFAULT 75',
                  'RENAME COLUMN age TO years',
                  'ALTER COLUMN age TYPE text',
                  'ALTER COLUMN day_count TYPE bigint',
                  'ALTER COLUMN status_code TYPE integer USING status_code::integer');
SELECT change, stale, error, prices_changed FROM changes ORDER BY n;

-- Several changes one after another in one transaction, each call priced
-- in between.
BEGIN;
SELECT stale_calls();
ALTER TABLE altered DROP COLUMN age;
SELECT stale_calls();
ALTER TABLE altered ADD COLUMN age text;
SELECT stale_calls();
UPDATE altered a SET age = c.age FROM claims c WHERE c.id = a.id;
SELECT stale_calls();
ALTER TABLE altered RENAME COLUMN charges TO amount;
SELECT stale_calls();
ALTER TABLE altered RENAME COLUMN amount TO charges;
SELECT stale_calls();
ALTER TABLE altered ALTER COLUMN age TYPE integer USING age::integer;
SELECT stale_calls();
ROLLBACK;
