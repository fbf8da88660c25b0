# Installing kvpay and packaging it as a .deb: the headers, both libraries,
# the command-line tool, the CMake package (find_package(kvpay CONFIG)),
# kvpay.pc and the Python module (installed by python/CMakeLists.txt).
include(CMakePackageConfigHelpers)

set(KVPAY_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kvpay CACHE STRING
    "Where to install the CMake package files, relative to the prefix")

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/kvpay DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")

install(TARGETS kvpay_static kvpay_shared EXPORT kvpayTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The command-line tool installs itself (tools/kvpay/CMakeLists.txt); the
# install test checks that it is there whenever the tool is built.

# The CMake package.
install(EXPORT kvpayTargets NAMESPACE kvpay:: DESTINATION ${KVPAY_INSTALL_CMAKEDIR})
# The C++ runtime libraries (stdc++, m, ...) without the C library itself.
set(KVPAY_CXX_RUNTIME ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
list(REMOVE_ITEM KVPAY_CXX_RUNTIME c)
list(REMOVE_DUPLICATES KVPAY_CXX_RUNTIME)
list(JOIN KVPAY_CXX_RUNTIME " " KVPAY_CXX_RUNTIME)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/kvpayConfig.cmake.in
  ${PROJECT_BINARY_DIR}/kvpayConfig.cmake INSTALL_DESTINATION ${KVPAY_INSTALL_CMAKEDIR})
# The shared library's soname changes with the major version; so does
# compatibility.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kvpayConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kvpayConfig.cmake ${PROJECT_BINARY_DIR}/kvpayConfigVersion.cmake
        DESTINATION ${KVPAY_INSTALL_CMAKEDIR})

# kvpay.pc names the prefix it is installed into, known only at install time.
install(CODE "
  set(KVPAY_PC_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/kvpay.pc.in\")
  set(KVPAY_PC_STAGE \"${PROJECT_BINARY_DIR}/pkgconfig\")
  set(libdir \"${CMAKE_INSTALL_LIBDIR}\")
  set(includedir \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(version \"${PROJECT_VERSION}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_pkgconfig.cmake)

# The Debian package: `cpack` in the build directory (needs dpkg-shlibdeps,
# from dpkg-dev, for the dependencies on the C and C++ runtimes).
set(KVPAY_PACKAGE_CONTACT "kvpay developers" CACHE STRING "Maintainer of the .deb")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvpay)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KVPAY_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "KVPAY042 payment-calculation routine: library, command-line tool and bindings")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3")
# The PostgreSQL extension (component "postgresql") goes into a package of its
# own, named as Debian names extension packages; everything else stays in
# the package kvpay.
if(KVPAY_BUILD_POSTGRESQL)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified postgresql)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME kvpay)
  set(CPACK_DEBIAN_POSTGRESQL_PACKAGE_NAME postgresql-${KVPAY_PG_MAJOR}-kvpay)
  set(CPACK_DEBIAN_POSTGRESQL_PACKAGE_SECTION database)
  set(CPACK_DEBIAN_POSTGRESQL_PACKAGE_DEPENDS "postgresql-${KVPAY_PG_MAJOR}")
  set(CPACK_DEBIAN_POSTGRESQL_PACKAGE_SUGGESTS kvpay)
  # (CPack puts the project's summary line above it.)
  set(CPACK_DEBIAN_POSTGRESQL_DESCRIPTION
      "The PostgreSQL ${KVPAY_PG_MAJOR} extension kvpay: kvpay.price(row) prices claims in SQL.")
endif()
include(CPack)
