/*
 * Builds both the drop check and the file chooser's pattern from one extension list, so the two
 * accept the same files.
 */
#include "ryvBEATDemo/CkxoFileExtensionCheck.h"

juce::StringArray CkxoFileExtensionCheck::GetWildcardList()
{
    return {".wav", ".aiff", ".aif"};
}

bool CkxoFileExtensionCheck::IsFileValid(const juce::File& file)
{
    const juce::String extension = file.getFileExtension();
    // A name with no dot has no extension and is refused.
    if (extension.isEmpty())
        return false;
    for (const auto& accepted : GetWildcardList())
        if (extension.equalsIgnoreCase(accepted))
            return true;
    return false;
}

juce::String CkxoFileExtensionCheck::GetChooserPattern()
{
    juce::StringArray patterns;
    for (const auto& extension : GetWildcardList())
        patterns.add("*" + extension);
    return patterns.joinIntoString(";");
}
