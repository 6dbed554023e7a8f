# Targets through JUCE and the frameworks (JUCE itself is instrumented too, so its readers are
# explored). Their names go to juce_fuzzers.txt for fuzz.sh.
foreach(dir thirdparty/juce ControllableLib SharedGUIComps sonicCL ryvBEATDemo)
  if(EXISTS "${RYV_ROOT}/${dir}/CMakeLists.txt")
    add_subdirectory("${RYV_ROOT}/${dir}" "${CMAKE_BINARY_DIR}/${dir}")
  endif()
endforeach()

# JUCE's FLAC reader scales samples with a left shift of negative values (defined since C++20,
# arithmetic on every compiler we use): every FLAC file would stop there, so that one check is
# off for that one source.
if(TARGET ryvJUCE)
  set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_formats/juce_audio_formats.cpp"
    TARGET_DIRECTORY ryvJUCE PROPERTIES COMPILE_OPTIONS "-fno-sanitize=shift-base")
endif()

set(_juce_fuzzers "")
if(TARGET ryvBEATDemoCore)
  ryv_add_fuzzer(fuzz_files SOURCES files/FileFuzzer.cpp LIBS ryvBEATDemoCore)
  list(APPEND _juce_fuzzers fuzz_files)
endif()
if(TARGET ControllableToolbox)
  ryv_add_fuzzer(fuzz_state SOURCES state/StateFuzzer.cpp LIBS ControllableToolbox)
  list(APPEND _juce_fuzzers fuzz_state)
endif()
set(_cache_dir "${RYV_ROOT}/tools/ryvbeat")
if(EXISTS "${_cache_dir}/AnalysisCache.cpp" AND TARGET ryvBEATDemoCore)
  ryv_add_fuzzer(fuzz_cache SOURCES cache/CacheFuzzer.cpp "${_cache_dir}/AnalysisCache.cpp"
                 "${_cache_dir}/ContentHash.cpp" "${_cache_dir}/DisplayText.cpp" LIBS ryvBEATDemoCore ryvBEAT)
  target_include_directories(fuzz_cache PRIVATE "${_cache_dir}")
  list(APPEND _juce_fuzzers fuzz_cache)
endif()
string(REPLACE ";" "\n" _juce_fuzzers "${_juce_fuzzers}")
file(WRITE "${CMAKE_BINARY_DIR}/juce_fuzzers.txt" "${_juce_fuzzers}\n")
