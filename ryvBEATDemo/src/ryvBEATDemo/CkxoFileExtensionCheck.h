#pragma once
// Which audio files the demonstration takes: WAV and AIFF, by extension.
#include <juce_core/juce_core.h>

class CkxoFileExtensionCheck
{
public:
    /** The accepted extensions, each with its dot: ".wav", ".aiff", ".aif". */
    static juce::StringArray GetWildcardList();
    /** True when the file name's extension (from its last dot) is one of
        GetWildcardList, ignoring case. The file need not exist. */
    static bool IsFileValid(const juce::File& file);
    /** The file chooser's pattern: "*.wav;*.aiff;*.aif". */
    static juce::String GetChooserPattern();

    CkxoFileExtensionCheck() = delete;
};
