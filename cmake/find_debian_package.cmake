# kvpay_find_package(NAME DEBIAN_PACKAGE [find_package arguments...])
#
# find_package(NAME ...), required: when NAME is not found the configure
# stops with a message naming the Debian package that provides it, which
# scripts/setup installs with the others. A macro, so that what
# find_package sets (Python3_EXECUTABLE, ...) is set for the caller.
macro(kvpay_find_package _kvpay_name _kvpay_debian)
  find_package(${_kvpay_name} ${ARGN} QUIET)
  if(NOT ${_kvpay_name}_FOUND)
    message(FATAL_ERROR
      "${_kvpay_name} not found: install the Debian package ${_kvpay_debian}, "
      "for example with scripts/setup, which installs every package the project needs")
  endif()
endmacro()
