/*
 * Turns analysis results and file-reading failures into text for the user, as free functions of
 * one namespace.
 */
#include "ryvBEATDemo/ResultText.h"

namespace ResultText
{
juce::String formatTempo(float fBpm)
{
    return juce::String::formatted("%.1f", static_cast<double>(fBpm)) + " BPM";
}

// The count is taken as eighth notes per bar. An odd count stays in eighths and an even count is
// halved into quarters: 7 gives "7/8", 6 gives "3/4" and 8 gives "4/4". A count of 0 or below
// gives an empty string.
juce::String formatSignature(int iTimeSignature)
{
    if (iTimeSignature <= 0)
        return {};
    if (iTimeSignature % 2 != 0)
        return juce::String(iTimeSignature) + "/8";
    return juce::String(iTimeSignature / 2) + "/4";
}

juce::String signatureLine(int iTimeSignature)
{
    const juce::String signature = formatSignature(iTimeSignature);
    // An empty signature gives an empty line rather than a bare prefix.
    return signature.isEmpty() ? juce::String() : kTimeSignaturePrefix + signature;
}

// Checks run in order: a folder, then a missing file, then the source's own error with the full
// path shortened to the file name. The result is empty when none of these applies.
juce::String describeUnreadableFile(const juce::File& file, const juce::String& sourceError)
{
    const juce::String name = file.getFileName();
    if (file.isDirectory())
        return "Cannot read audio file: " + name + " is a folder.";
    if (!file.existsAsFile())
        return "Audio file not found: " + name;
    if (sourceError.isNotEmpty())
        return sourceError.replace(file.getFullPathName(), name);
    return {};
}
} // namespace ResultText
