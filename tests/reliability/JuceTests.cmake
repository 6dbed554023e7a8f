# The bad-input catalogue through the application's analysis chain (needs JUCE and the app's core).
set(_juce_main "${CMAKE_SOURCE_DIR}/tests/common/JuceTestMain.cpp")
ryv_add_test(reliabilityFileTest LABEL reliability CUSTOM_MAIN
  SOURCES FileCatalogueTest.cpp ${_juce_main}
  LIBS ryvBEATDemoCore)
target_include_directories(reliabilityFileTest PRIVATE "${CMAKE_SOURCE_DIR}/tests/sonicCL")
