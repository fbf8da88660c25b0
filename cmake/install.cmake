# Installing kvpay and packaging it as a .deb: the headers, both libraries,
# the command-line tool, the CMake package (find_package(kvpay CONFIG)),
# kvpay.pc and the Python module (installed by python/CMakeLists.txt).
include(CMakePackageConfigHelpers)

set(KVPAY_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kvpay CACHE STRING
    "Where to install the CMake package files, relative to the prefix")

# Components (cmake/package.cmake): runtime, the shared library under its
# soname; development, everything a program needs to build against it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/kvpay DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT development FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")

install(TARGETS kvpay_static kvpay_shared EXPORT kvpayTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

# The command-line tool installs itself (tools/kvpay/CMakeLists.txt); the
# install test checks that it is there whenever the tool is built.

# The CMake package.
install(EXPORT kvpayTargets NAMESPACE kvpay:: DESTINATION ${KVPAY_INSTALL_CMAKEDIR}
        COMPONENT development)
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
        DESTINATION ${KVPAY_INSTALL_CMAKEDIR} COMPONENT development)

# kvpay.pc names the prefix it is installed into, known only at install time.
install(CODE "
  set(KVPAY_PC_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/kvpay.pc.in\")
  set(KVPAY_PC_STAGE \"${PROJECT_BINARY_DIR}/pkgconfig\")
  set(libdir \"${CMAKE_INSTALL_LIBDIR}\")
  set(includedir \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(version \"${PROJECT_VERSION}\")" COMPONENT development)
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_pkgconfig.cmake COMPONENT development)

# The Debian packages, one per component.
include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
