# The bad-input catalogue through the analysis chain (needs JUCE and the analysis core).
ryv_add_test(reliabilityFileTest LABEL reliability JUCE_MAIN
  SOURCES FileCatalogueTest.cpp
  LIBS ryvAnalysisCore)
target_compile_definitions(reliabilityFileTest PRIVATE
  RYV_RELIABILITY_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")

ryv_add_test(reliabilityThreadTest LABEL reliability JUCE_MAIN
  SOURCES ThreadingTest.cpp
  LIBS ryvAnalysisCore)

# The permission cases cannot fail for root; a root run repeats them as the user nobody.
function(ryv_add_unprivileged_test name target filter)
  add_test(NAME ${name}
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-unprivileged.sh" $<TARGET_FILE:${target}>
            --gtest_color=no --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES LABELS reliability SKIP_RETURN_CODE 77 TIMEOUT 120)
endfunction()
ryv_add_unprivileged_test(reliabilityFilePermissionsTest reliabilityFileTest
  FileCatalogue.AnUnreadableFileIsRefusedWithAReason)

# Hours of audio and hundreds of files: not part of the regular suite.
option(RYV_STRESS_TESTS "Register the long stress tests (label stress) with CTest" OFF)
add_executable(reliabilityStressTest StressTest.cpp)
target_link_libraries(reliabilityStressTest PRIVATE GTest::gtest ryvTestJuceMain ryvAnalysisCore)
ryv_warnings(reliabilityStressTest)
if(RYV_STRESS_TESTS)
  add_test(NAME reliabilityStressTest COMMAND reliabilityStressTest --gtest_color=no)
  set_tests_properties(reliabilityStressTest PROPERTIES LABELS "reliability;stress" TIMEOUT 3600)
endif()

ryv_add_test(reliabilityStateTest LABEL reliability JUCE_MAIN
  SOURCES CorruptStateTest.cpp
  LIBS ryvAnalysisCore ControllableToolbox)
target_compile_definitions(reliabilityStateTest PRIVATE
  RYV_RELIABILITY_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
ryv_add_unprivileged_test(reliabilityStatePermissionsTest reliabilityStateTest
  CorruptState.AFailedSaveLeavesThePreviousFileWhole)

# The analyser's cache.
ryv_add_test(reliabilityCacheTest LABEL reliability JUCE_MAIN
  SOURCES CorruptCacheTest.cpp
  LIBS ryvbeatCore)

# The formats read through FFmpeg, through the analyser.
ryv_add_test(reliabilityDecodeTest LABEL reliability
  SOURCES DecodedFileCatalogueTest.cpp
  LIBS ryvbeatCore)
target_include_directories(reliabilityDecodeTest PRIVATE "${CMAKE_SOURCE_DIR}/tests/tools/ryvbeat")
