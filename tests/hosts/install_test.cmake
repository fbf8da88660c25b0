# Installs the build into a fresh prefix and uses it as a consumer would:
# the C host built once with find_package(kvpay CONFIG) and once with
# pkg-config, the installed Python module, and the installed tool.
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DC_COMPILER=...
#       -DPKG_CONFIG=... -DPYTHON=... -DLIBDIR=... -DPYTHONDIR=... -DVERSION=...
#       -DTOOL=ON|OFF -DC_FLAGS=... -DLINK_FLAGS=... -DPYTHON_ENV=...
#       -P install_test.cmake
# C_FLAGS and LINK_FLAGS are the build's own (a sanitized library needs its
# runtime in the consumer too); PYTHON_ENV is the environment of the
# module's tests, whose PYTHONPATH is replaced by the prefix's.

cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/run_command.cmake)

function(expect_calculated what)
  if(NOT out MATCHES "return code 0[02]: calculated")
    message(FATAL_ERROR "${what} did not report a calculated claim:\n${out}")
  endif()
  message(STATUS "${what}: calculated")
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
# Every component but the PostgreSQL extension ("postgresql"), which
# installs into the server's own directories, whatever the prefix.
foreach(component runtime development tool python)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component ${component})
endforeach()

set(expected
  include/kvpay/kvpay.h include/kvpay/kvpay.hpp
  ${LIBDIR}/libkvpay.a ${LIBDIR}/libkvpay.so ${LIBDIR}/libkvpay.so.${VERSION}
  ${LIBDIR}/cmake/kvpay/kvpayConfig.cmake ${LIBDIR}/cmake/kvpay/kvpayConfigVersion.cmake
  ${LIBDIR}/cmake/kvpay/kvpayTargets.cmake ${LIBDIR}/pkgconfig/kvpay.pc
  ${PYTHONDIR}/kvpay/__init__.py ${PYTHONDIR}/kvpay/_build.py)
if(TOOL)
  list(APPEND expected bin/kvpay share/man/man1/kvpay.1 share/bash-completion/completions/kvpay)
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The version file accepts this version and refuses the next major one.
string(REGEX MATCH "^[0-9]+" major ${VERSION})
math(EXPR next "${major} + 1")
file(WRITE ${WORK_DIR}/versions/CMakeLists.txt "
cmake_minimum_required(VERSION 3.25)
project(versions LANGUAGES NONE)
find_package(kvpay ${VERSION} EXACT CONFIG REQUIRED)
find_package(kvpay ${next} CONFIG QUIET)
if(kvpay_FOUND)
  message(FATAL_ERROR \"kvpay ${VERSION} was taken for ${next}\")
endif()
")
run(${CMAKE_COMMAND} -S ${WORK_DIR}/versions -B ${WORK_DIR}/versions/build
    -DCMAKE_PREFIX_PATH=${prefix})
message(STATUS "find_package: ${VERSION} found, ${next} refused")

# find_package: the C host as its own project, static and shared.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/c -B ${WORK_DIR}/find-package
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/find-package)
foreach(variant IN ITEMS static shared)
  run(${WORK_DIR}/find-package/kvpay-c-host-${variant})
  expect_calculated("find_package, kvpay::${variant}")
endforeach()

# pkg-config: the same program, compiled by hand.
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config not found (Debian package pkg-config)")
endif()
set(pc_env ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig)
run(${pc_env} ${PKG_CONFIG} --modversion kvpay)
if(NOT out STREQUAL "${VERSION}\n")
  message(FATAL_ERROR "pkg-config --modversion kvpay: ${out}")
endif()
# As the README gives it: the flags, and the library's directory as the
# program's run path, so that it starts from a prefix outside the loader's
# paths.
run(${pc_env} ${PKG_CONFIG} --cflags --libs kvpay)
set(pc_flags "${out}")
run(${pc_env} ${PKG_CONFIG} --variable=libdir kvpay)
string(STRIP "${out}" pc_libdir)
separate_arguments(flags UNIX_COMMAND "${pc_flags} ${C_FLAGS} ${LINK_FLAGS}")
run(${C_COMPILER} -std=c99 -Wall -Wextra -pedantic-errors -Werror
    ${SOURCE_DIR}/examples/c/price_claim.c ${flags} -Wl,-rpath,${pc_libdir}
    -o ${WORK_DIR}/pkg-config-host)
run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${WORK_DIR}/pkg-config-host)
expect_calculated("pkg-config")

# The installed Python module finds the installed library by itself.
list(FILTER PYTHON_ENV EXCLUDE REGEX "^PYTHONPATH=")
run(${CMAKE_COMMAND} -E env --unset=KVPAY_LIBRARY ${PYTHON_ENV}
    PYTHONPATH=${prefix}/${PYTHONDIR} ${PYTHON} -c
    "import csv, kvpay\nclaim = next(csv.DictReader(open('${SOURCE_DIR}/tests/hosts/claims.csv')))\nprint(kvpay.LIBRARY_PATH)\nprint(kvpay.price(claim)['outcome'])")
string(REPLACE "\n" ";" lines "${out}")
list(GET lines 0 loaded)
list(GET lines 1 outcome)
file(REAL_PATH ${loaded} loaded)
file(REAL_PATH ${prefix} real_prefix)
if(NOT loaded MATCHES "^${real_prefix}/" OR NOT outcome STREQUAL "calculated")
  message(FATAL_ERROR "installed module: loaded ${loaded}, the claim was '${outcome}'")
endif()
message(STATUS "Python module: loaded ${loaded}")

if(TOOL)
  run(${prefix}/bin/kvpay --version)
  if(NOT out MATCHES "C07\\.6")
    message(FATAL_ERROR "kvpay --version: ${out}")
  endif()
  message(STATUS "kvpay --version: ${out}")
endif()
