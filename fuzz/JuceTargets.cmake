# Targets through JUCE and the frameworks (JUCE itself is instrumented too, so its readers are
# explored). Their names go to juce_fuzzers.txt for fuzz.sh. Every part named here must exist.
foreach(dir thirdparty/juce ControllableLib SharedGUIComps sonicCL ryvBEATDemo tools/ryvbeat)
  ryv_require_folder("${RYV_ROOT}/${dir}")
  add_subdirectory("${RYV_ROOT}/${dir}" "${CMAKE_BINARY_DIR}/${dir}")
endforeach()

ryv_add_fuzzer(fuzz_files SOURCES files/FileFuzzer.cpp LIBS ryvAnalysisCore)
ryv_add_fuzzer(fuzz_state SOURCES state/StateFuzzer.cpp LIBS ControllableToolbox)
ryv_add_fuzzer(fuzz_cache SOURCES cache/CacheFuzzer.cpp LIBS ryvbeatCache)
ryv_add_fuzzer(fuzz_decode SOURCES decode/DecodeFuzzer.cpp LIBS ryvbeatDecode EngineDriver)
file(WRITE "${CMAKE_BINARY_DIR}/juce_fuzzers.txt" "fuzz_files\nfuzz_state\nfuzz_cache\nfuzz_decode\n")
