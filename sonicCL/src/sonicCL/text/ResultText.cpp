/*
 * Forwards tempo and time-signature formatting to EngineText, adds the label to a non-empty
 * signature, and builds the short reason a file cannot be read.
 */
#include "sonicCL/text/ResultText.h"

#include "EngineDriver/BarPlace.h"

namespace ResultText
{
std::string formatTempo(float fBpm)
{
    return EngineText::formatTempo(fBpm);
}

std::string formatSignature(int iTimeSignature)
{
    return EngineText::formatSignature(iTimeSignature);
}

std::string signatureLine(int iTimeSignature)
{
    const std::string signature = formatSignature(iTimeSignature);
    return signature.empty() ? std::string() : kTimeSignaturePrefix + signature;
}

juce::String describeUnreadableFile(const juce::File& file, const juce::String& sourceError)
{
    const juce::String name = file.getFileName();
    if (file.isDirectory())
        return "Cannot read audio file: " + name + " is a folder.";
    if (!file.existsAsFile())
        return "Audio file not found: " + name;
    // Only the full path is swapped for the bare name, so a source message quoting "/music/a.wav"
    // ends up quoting "a.wav".
    if (sourceError.isNotEmpty())
        return sourceError.replace(file.getFullPathName(), name);
    return {};
}
} // namespace ResultText
