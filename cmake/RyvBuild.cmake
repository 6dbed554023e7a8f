# Shared helpers for every subsystem, test and benchmark of the project.

# A part named by the build that is missing is a configure error: a renamed or
# lost folder must never leave a smaller build (or a smaller test suite) that
# still passes.
function(ryv_require_folder dir)
  if(NOT EXISTS "${dir}/CMakeLists.txt")
    message(FATAL_ERROR "Missing part of the build: ${dir}/CMakeLists.txt")
  endif()
endfunction()

# Adds a subsystem folder of the repository root.
function(ryv_add_subsystem dir)
  ryv_require_folder("${CMAKE_SOURCE_DIR}/${dir}")
  add_subdirectory("${CMAKE_SOURCE_DIR}/${dir}" "${CMAKE_BINARY_DIR}/${dir}")
endfunction()

# Our own code is -Wall -Wextra clean; RYV_WERROR (CI) turns warnings into errors.
function(ryv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(RYV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# ryv_add_test(<name> LABEL <label> SOURCES ... [LIBS ...] [GUI]
#              [JUCE_MAIN | GUI_MAIN | CUSTOM_MAIN] [TIMEOUT s])
# One GoogleTest executable per subsystem, registered with CTest under a label.
# GUI tests need an X server; test.sh runs ctest under xvfb-run when none is there.
# The headers of tests/support are visible to every test.
# JUCE_MAIN: main() starts JUCE's message manager before the tests run.
# GUI_MAIN:  the same for tests with real windows, also on a bare X server.
# CUSTOM_MAIN: the sources bring their own main.
function(ryv_add_test name)
  cmake_parse_arguments(T "GUI;JUCE_MAIN;GUI_MAIN;CUSTOM_MAIN" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_JUCE_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock ryvTestJuceMain ${T_LIBS})
  elseif(T_GUI_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock ryvTestGuiMain ${T_LIBS})
  elseif(T_CUSTOM_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock ${T_LIBS})
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
  endif()
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
  ryv_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set(labels ${T_LABEL})
  if(T_GUI)
    list(APPEND labels gui)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# ryv_add_bench(<name> SOURCES ... [LIBS ...]): a Google Benchmark executable.
function(ryv_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
  ryv_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY RYV_BENCHMARKS ${name})
endfunction()

# Adds each named child folder of the current folder; every one must exist.
# Subsystems made of several components (ryvBEAT, ControllableLib) use it so
# that each component keeps its own build file.
function(ryv_add_children)
  foreach(child IN LISTS ARGN)
    ryv_require_folder("${CMAKE_CURRENT_SOURCE_DIR}/${child}")
    add_subdirectory(${child})
  endforeach()
endfunction()
