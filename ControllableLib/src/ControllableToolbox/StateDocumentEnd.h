#pragma once
// Where an XML document's root element ends. juce::XmlDocument stops reading at
// the end of the root element and ignores whatever follows, so a state file
// with text or another element after its root would load as if it were whole.
#include <juce_core/juce_core.h>

namespace kxoControllableToolbox
{
/** True when @p xmlText, a document that parses, has anything but white space
    and comments after the end of its root element. */
bool hasContentAfterRootElement(const juce::String& xmlText);
} // namespace kxoControllableToolbox
