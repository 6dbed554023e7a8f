# Targets through JUCE and the frameworks (JUCE itself is instrumented too, so its readers are
# explored). Their names go to juce_fuzzers.txt for fuzz.sh. Every part named here must exist.
foreach(dir thirdparty/juce ControllableLib SharedGUIComps sonicCL ryvBEATDemo)
  ryv_require_folder("${RYV_ROOT}/${dir}")
  add_subdirectory("${RYV_ROOT}/${dir}" "${CMAKE_BINARY_DIR}/${dir}")
endforeach()

ryv_add_fuzzer(fuzz_files SOURCES files/FileFuzzer.cpp LIBS ryvBEATDemoCore)
ryv_add_fuzzer(fuzz_state SOURCES state/StateFuzzer.cpp LIBS ControllableToolbox)
set(_cache_dir "${RYV_ROOT}/tools/ryvbeat")
ryv_add_fuzzer(fuzz_cache SOURCES cache/CacheFuzzer.cpp "${_cache_dir}/AnalysisCache.cpp"
               "${_cache_dir}/ContentHash.cpp" "${_cache_dir}/DisplayText.cpp" LIBS ryvBEATDemoCore EngineDriver)
target_include_directories(fuzz_cache PRIVATE "${_cache_dir}")
file(WRITE "${CMAKE_BINARY_DIR}/juce_fuzzers.txt" "fuzz_files\nfuzz_state\nfuzz_cache\n")
