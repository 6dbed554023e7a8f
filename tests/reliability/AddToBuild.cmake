# Until tests/CMakeLists.txt lists "reliability", a build directory can pull these tests in with
#   cmake -DCMAKE_PROJECT_INCLUDE=<repo>/tests/reliability/AddToBuild.cmake ...
# The folder is added when the top-level file asks about the benchmarks, that is after every
# library and test folder has been read.
if(NOT CMAKE_PROJECT_NAME STREQUAL "ryvBEAT")
  return()
endif()
function(_ryv_add_reliability_tests variable access)
  get_property(done GLOBAL PROPERTY RYV_RELIABILITY_ADDED)
  if(done OR NOT access STREQUAL "READ_ACCESS" OR NOT TARGET ryvBEAT)
    return()
  endif()
  set_property(GLOBAL PROPERTY RYV_RELIABILITY_ADDED ON)
  add_subdirectory("${CMAKE_SOURCE_DIR}/tests/reliability" "${CMAKE_BINARY_DIR}/tests/reliability")
endfunction()
variable_watch(RYV_BUILD_BENCH _ryv_add_reliability_tests)
