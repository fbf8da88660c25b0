# What a build without kvpay's optional parts holds: its targets (read from
# CMake's file API), what it builds and what it installs.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DC_COMPILER=...
#         -DCXX_COMPILER=... -P library_alone.cmake
cmake_policy(VERSION 3.25)

set(library_targets kvpay_objects kvpay_shared kvpay_static)

include(${CMAKE_CURRENT_LIST_DIR}/../support/run_command.cmake)

# configure(BUILD_DIR SOURCE_DIR ARGS...): configures and sets `targets` to
# the sorted names of the build's targets.
function(configure build source)
  file(REMOVE_RECURSE ${build})
  file(WRITE ${build}/.cmake/api/v1/query/codemodel-v2 "")
  run(${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR}
      -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
      -DCMAKE_BUILD_TYPE=Release ${ARGN})
  file(GLOB index ${build}/.cmake/api/v1/reply/index-*.json)
  file(READ ${index} json)
  string(JSON codemodel GET "${json}" reply codemodel-v2 jsonFile)
  file(READ ${build}/.cmake/api/v1/reply/${codemodel} json)
  string(JSON count LENGTH "${json}" configurations 0 targets)
  math(EXPR last "${count} - 1")
  set(names "")
  foreach(i RANGE ${last})
    string(JSON name GET "${json}" configurations 0 targets ${i} name)
    list(APPEND names ${name})
  endforeach()
  list(SORT names)
  set(targets "${names}" PARENT_SCOPE)
endfunction()

function(expect_targets what)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT targets STREQUAL expected)
    message(FATAL_ERROR "${what}: the targets are\n  ${targets}\nnot\n  ${expected}")
  endif()
  message(STATUS "${what}: ${targets}")
endfunction()

# kvpay itself with every optional part off.
configure(${WORK_DIR}/top_level ${SOURCE_DIR}
  -DKVPAY_BUILD_TOOLS=OFF -DKVPAY_BUILD_PYTHON=OFF -DKVPAY_BUILD_TESTS=OFF
  -DKVPAY_BUILD_EXAMPLES=OFF)
expect_targets("kvpay with tools, Python, tests and examples off" ${library_targets})

# Python alone off: everything else is configured, the module is not.
configure(${WORK_DIR}/no_python ${SOURCE_DIR} -DKVPAY_BUILD_PYTHON=OFF)
if("kvpay_python" IN_LIST targets OR NOT "kvpay" IN_LIST targets)
  message(FATAL_ERROR "kvpay with Python off: the targets are\n  ${targets}")
endif()
message(STATUS "kvpay with Python off configures the rest without the module")

# kvpay added with add_subdirectory, its options left as they are.
set(build ${WORK_DIR}/embedding)
configure(${build} ${CMAKE_CURRENT_LIST_DIR}/embedding -DKVPAY_SOURCE_DIR=${SOURCE_DIR})
expect_targets("kvpay embedded with add_subdirectory"
  ${library_targets} kvpay-c-host-shared kvpay-c-host-static)
run(${CMAKE_COMMAND} --build ${build} -j 2)
run(${build}/c_host/kvpay-c-host-static)
if(NOT out MATCHES "return code 0[02]: calculated")
  message(FATAL_ERROR "the embedding project's host did not price its claim:\n${out}")
endif()
# Neither kvpay nor the host installs anything into the embedding project.
run(${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/prefix)
file(GLOB_RECURSE installed ${WORK_DIR}/prefix/*)
if(installed)
  message(FATAL_ERROR "the embedding project installed kvpay's files:\n${installed}")
endif()
message(STATUS "the embedding project builds, prices a claim and installs nothing of kvpay")
