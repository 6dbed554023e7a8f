#pragma once
// The colour scheme of the user interface: named colours and the two shared
// grainy background fills. All operations are static; the fills are made on
// first use (thread-safe) and live until the program exits.
#include "SharedGUIComps/CkxoJGrainyColourFill.h"

class CkxoJFerromelColoursAndFills
{
public:
    static const juce::Colour kCLightBlue;
    static const juce::Colour kCDarkGrey;

    static juce::Colour getLevelMeterColour();
    static juce::Colour getControlTextAndTrack();
    static juce::Colour getControlFill();
    static juce::Colour getControlStroke();
    static juce::Colour getControlHover();
    static juce::Colour getControlHighlight();
    static juce::Colour getControlBackground();
    static juce::Colour getControlText();
    /** Colours of the four voices, index 0 to 3; any other index is a
        programming error and gives black. */
    static juce::Colour getVoiceColour(int iIndex);
    static juce::Colour getBottomTabBackground();
    static juce::Colour getContentAreaBaseColour();
    static juce::Colour getOuterBorder();
    static juce::Colour forTopTabFont(bool bFirst, bool bSecond);
    static juce::Colour getTopBarBackground();
    static juce::Colour getTopTabBackground(bool bFirst, bool bSecond);

    /** Shared fill of the accordion (and the demo's main component) background. */
    static const CkxoJGrainyColourFill& getAccordionBackground();
    /** Shared fill of content areas. */
    static const CkxoJGrainyColourFill& getContentAreaBackground();

    CkxoJFerromelColoursAndFills() = delete;
};
