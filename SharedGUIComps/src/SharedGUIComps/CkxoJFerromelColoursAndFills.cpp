/*
 * Defines the palette as literal RGB values, returned by value on each call, and two grainy fills
 * built lazily in function-local statics. kCLightBlue and kCDarkGrey are shared by several getters
 * and both fills. Changing kCLightBlue therefore moves the content base colour, the content fill
 * and the darker accordion fill together.
 */
#include "SharedGUIComps/CkxoJFerromelColoursAndFills.h"

namespace
{
constexpr int kBackgroundTileSide = 128;
constexpr float kBackgroundGrain = 0.025f;
} // namespace

const juce::Colour CkxoJFerromelColoursAndFills::kCLightBlue(202, 209, 215);
const juce::Colour CkxoJFerromelColoursAndFills::kCDarkGrey(80, 81, 90);

juce::Colour CkxoJFerromelColoursAndFills::getLevelMeterColour()
{
    // Not derived from either static colour, so it changes only here.
    return juce::Colour(188, 198, 207);
}
juce::Colour CkxoJFerromelColoursAndFills::getControlTextAndTrack()
{
    // Same RGB as kCDarkGrey, but a separate literal: changing one leaves the other as it is.
    return juce::Colour(80, 81, 90);
}
juce::Colour CkxoJFerromelColoursAndFills::getControlFill()
{
    return juce::Colour(93, 94, 104);
}
juce::Colour CkxoJFerromelColoursAndFills::getControlStroke()
{
    return juce::Colour(54, 65, 73);
}
juce::Colour CkxoJFerromelColoursAndFills::getControlHover()
{
    return juce::Colour(79, 95, 105);
}
juce::Colour CkxoJFerromelColoursAndFills::getControlHighlight()
{
    return juce::Colour(66, 80, 89);
}
juce::Colour CkxoJFerromelColoursAndFills::getControlBackground()
{
    return juce::Colour(119, 140, 156);
}
juce::Colour CkxoJFerromelColoursAndFills::getControlText()
{
    // Derived from getControlTextAndTrack, so text stays 20% darker than the track when that
    // colour changes.
    return getControlTextAndTrack().darker(0.2f);
}

juce::Colour CkxoJFerromelColoursAndFills::getVoiceColour(int iIndex)
{
    switch (iIndex)
    {
    case 0:
        return juce::Colour(255, 203, 42);
    case 1:
        return juce::Colour(238, 55, 50);
    case 2:
        return juce::Colour(156, 179, 244);
    case 3:
        return juce::Colour(48, 210, 52);
    default:
        // jassertfalse stops only in debug builds; release builds return black.
        jassertfalse; // only four voices have colours
        return juce::Colours::black;
    }
}

juce::Colour CkxoJFerromelColoursAndFills::getBottomTabBackground()
{
    return kCDarkGrey;
}
juce::Colour CkxoJFerromelColoursAndFills::getContentAreaBaseColour()
{
    return kCLightBlue;
}
juce::Colour CkxoJFerromelColoursAndFills::getOuterBorder()
{
    return juce::Colours::white;
}
// Both flags are ignored, so every top tab gets black text.
juce::Colour CkxoJFerromelColoursAndFills::forTopTabFont(bool, bool)
{
    return juce::Colours::black;
}
juce::Colour CkxoJFerromelColoursAndFills::getTopBarBackground()
{
    return juce::Colours::black;
}

// bFirst takes precedence: with both flags true the tab is white. With neither it is plain
// kCDarkGrey.
juce::Colour CkxoJFerromelColoursAndFills::getTopTabBackground(bool bFirst, bool bSecond)
{
    if (bFirst)
        return juce::Colours::white;
    if (bSecond)
        return kCDarkGrey.brighter(0.4f);
    return kCDarkGrey;
}

const CkxoJGrainyColourFill& CkxoJFerromelColoursAndFills::getAccordionBackground()
{
    // The same grain as the content fill on a base 9% darker, so the accordion reads slightly
    // darker than content areas.
    static const CkxoJGrainyColourFill fill(kCLightBlue.darker(0.09f), kBackgroundTileSide, kBackgroundGrain);
    return fill;
}

const CkxoJGrainyColourFill& CkxoJFerromelColoursAndFills::getContentAreaBackground()
{
    static const CkxoJGrainyColourFill fill(kCLightBlue, kBackgroundTileSide, kBackgroundGrain);
    return fill;
}
