-- kvpay 0.1.0 to 0.2.0.
\echo Use "ALTER EXTENSION kvpay UPDATE" to load this file. \quit

-- Every role may call the functions: they read nothing but their arguments.
GRANT USAGE ON SCHEMA kvpay TO PUBLIC;
