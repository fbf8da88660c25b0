# Finds PostgreSQL's server development files through pg_config: sets
# KVPAY_PG_FOUND and, when found, KVPAY_PG_INCLUDEDIR_SERVER,
# KVPAY_PG_PKGLIBDIR, KVPAY_PG_SHAREDIR, KVPAY_PG_BINDIR, KVPAY_PG_MAJOR and
# KVPAY_PG_REGRESS (the regression driver shipped with the development files).
set(KVPAY_PG_FOUND FALSE)
find_program(KVPAY_PG_CONFIG NAMES pg_config
             PATHS /usr/lib/postgresql/15/bin /usr/lib/postgresql/16/bin /usr/lib/postgresql/17/bin
             DOC "pg_config of the PostgreSQL server to build the extension for")
if(KVPAY_PG_CONFIG)
  foreach(what includedir-server pkglibdir sharedir bindir version)
    execute_process(COMMAND ${KVPAY_PG_CONFIG} --${what} OUTPUT_VARIABLE _value
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _status ERROR_QUIET)
    string(TOUPPER "${what}" _name)
    string(REPLACE "-" "_" _name "${_name}")
    set(KVPAY_PG_${_name} "${_value}")
  endforeach()
  string(REGEX MATCH "[0-9]+" KVPAY_PG_MAJOR "${KVPAY_PG_VERSION}")
  set(KVPAY_PG_REGRESS ${KVPAY_PG_PKGLIBDIR}/pgxs/src/test/regress/pg_regress)
  if(EXISTS ${KVPAY_PG_INCLUDEDIR_SERVER}/postgres.h AND KVPAY_PG_MAJOR)
    set(KVPAY_PG_FOUND TRUE)
  endif()
endif()
if(KVPAY_PG_FOUND)
  message(STATUS "PostgreSQL ${KVPAY_PG_MAJOR} server headers: ${KVPAY_PG_INCLUDEDIR_SERVER}")
else()
  message(STATUS "PostgreSQL server development files not found (pg_config, postgres.h): no extension")
endif()
