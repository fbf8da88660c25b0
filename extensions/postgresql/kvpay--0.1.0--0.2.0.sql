-- kvpay 0.1.0 to 0.2.0.
\echo Use "ALTER EXTENSION kvpay UPDATE" to load this file. \quit

-- Every role may call the functions: they read nothing but their arguments.
GRANT USAGE ON SCHEMA kvpay TO PUBLIC;

-- The library's version changes with an update of the extension, so no plan
-- may keep it as a constant.
ALTER FUNCTION kvpay.version() STABLE;
