#include "sonicCL/text/ResultText.h"

#include <cstdio>

namespace ResultText
{
std::string formatTempo(float fBpm)
{
    char acText[64];
    std::snprintf(acText, sizeof(acText), "%.1f BPM", static_cast<double>(fBpm));
    return acText;
}

std::string formatSignature(int iTimeSignature)
{
    // No bar period: there is no signature to show, and "0/4" would read as one.
    if (iTimeSignature <= 0)
        return {};
    if (iTimeSignature % 2 != 0)
        return std::to_string(iTimeSignature) + "/8";
    return std::to_string(iTimeSignature / 2) + "/4";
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
    if (sourceError.isNotEmpty())
        return sourceError.replace(file.getFullPathName(), name);
    return {};
}
} // namespace ResultText
