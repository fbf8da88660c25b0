# The Debian packages, one per install component, split as Debian splits a
# library: `cpack` in the build directory writes them to build/packages/
# (dpkg-shlibdeps, from dpkg-dev, works out their dependencies on shared
# libraries).
#
#   libkvpay0      component runtime      the shared library
#   libkvpay-dev   component development  headers, static library, CMake package, kvpay.pc
#   kvpay          component tool         the command-line tool
#   python3-kvpay  component python       the Python module
#   postgresql-15-kvpay  component postgresql  the PostgreSQL extension
#
# Install rules name their component (install(... COMPONENT runtime)); a
# package is one kvpay_deb_package() call below. Each package carries
# /usr/share/doc/<package>/copyright and changelog.Debian.gz.

set(KVPAY_PACKAGE_MAINTAINER "kvpay developers <kvpay@localhost>" CACHE STRING
    "Maintainer of the Debian packages, as \"Name <address>\"")
if(NOT KVPAY_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<> ]+@[^<> ]+>$")
  message(FATAL_ERROR "KVPAY_PACKAGE_MAINTAINER must read \"Name <address>\", not "
                      "\"${KVPAY_PACKAGE_MAINTAINER}\"")
endif()

# The changelog, compressed once at configure time.
set(_kvpay_changelog ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/debian)
file(ARCHIVE_CREATE OUTPUT ${_kvpay_changelog}
     PATHS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog FORMAT raw COMPRESSION GZip
     COMPRESSION_LEVEL 9)
set(_kvpay_doc_files ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${_kvpay_changelog})

set(KVPAY_DEB_COMPONENTS "")

# kvpay_deb_package(<component> <package> SECTION <section> SUMMARY <line>
#                   [DESCRIPTION <text>] [REQUIRES <component>...]
#                   [DEPENDS <Debian dependencies>] [SUGGESTS <Debian packages>])
# One Debian package of the files installed with COMPONENT <component>.
# REQUIRES names components whose packages it depends on at this exact
# version; DEPENDS adds what dpkg-shlibdeps cannot see (an interpreter).
macro(kvpay_deb_package component package)
  cmake_parse_arguments(_pkg "" "SECTION;SUMMARY;DESCRIPTION;DEPENDS;SUGGESTS"
                        "REQUIRES" ${ARGN})
  string(TOUPPER ${component} _upper)
  list(APPEND KVPAY_DEB_COMPONENTS ${component})
  set(CPACK_DEBIAN_${_upper}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${_upper}_PACKAGE_SECTION ${_pkg_SECTION})
  set(CPACK_COMPONENT_${_upper}_DESCRIPTION "${_pkg_SUMMARY}\n${_pkg_DESCRIPTION}")
  set(CPACK_COMPONENT_${_upper}_DEPENDS ${_pkg_REQUIRES})
  if(_pkg_DEPENDS)
    set(CPACK_DEBIAN_${_upper}_PACKAGE_DEPENDS "${_pkg_DEPENDS}")
  endif()
  if(_pkg_SUGGESTS)
    set(CPACK_DEBIAN_${_upper}_PACKAGE_SUGGESTS "${_pkg_SUGGESTS}")
  endif()
  install(FILES ${_kvpay_doc_files} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
          COMPONENT ${component})
endmacro()

kvpay_deb_package(runtime libkvpay0 SECTION libs
  SUMMARY "KVPAY042 payment-calculation routine (shared library)"
  DESCRIPTION "The KVPAY042 routine prices claims exactly to the cent, called with six
fixed-layout records as a COBOL or C host passes them.")

kvpay_deb_package(development libkvpay-dev SECTION libdevel
  SUMMARY "KVPAY042 payment-calculation routine (development files)"
  DESCRIPTION "Headers, the static library, the CMake package (find_package(kvpay)) and
kvpay.pc for programs that call KVPAY042."
  REQUIRES runtime)

if(TARGET kvpay)
  kvpay_deb_package(tool kvpay SECTION utils
    SUMMARY "Price, explain and compare files of claims with KVPAY042"
    DESCRIPTION "The kvpay command-line tool prices CSV, JSON Lines or fixed-width record
files of claims on all cores, explains one claim step by step, and
compares results with another implementation's.")
endif()

if(TARGET kvpay_formats_abi)
  kvpay_deb_package(python python3-kvpay SECTION python
    SUMMARY "KVPAY042 payment-calculation routine (Python 3 module)"
    DESCRIPTION "The kvpay module prices claims given as dicts of named values, one at a
time or many at once on all cores, and files as the kvpay tool does."
    REQUIRES runtime
    DEPENDS "python3")
endif()

if(KVPAY_BUILD_POSTGRESQL)
  kvpay_deb_package(postgresql postgresql-${KVPAY_PG_MAJOR}-kvpay SECTION database
    SUMMARY "KVPAY042 payment-calculation routine (PostgreSQL ${KVPAY_PG_MAJOR} extension)"
    DESCRIPTION "The PostgreSQL extension kvpay: kvpay.price(row) prices claims in SQL,
immutable and parallel safe."
    DEPENDS "postgresql-${KVPAY_PG_MAJOR}"
    SUGGESTS "kvpay")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${KVPAY_DEB_COMPONENTS})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_PACKAGE_NAME kvpay)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KVPAY_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_CONTACT "${KVPAY_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE kvpay)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file for each library with a soname (libkvpay0's), and ldconfig
# run when it is installed or removed.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The service's settings are the operator's: an upgrade keeps them.
set(CPACK_DEBIAN_TOOL_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/tools/kvpay/serve/systemd/conffiles)
include(CPack)
