#pragma once
// A fill of one base colour with a fine random grain in its brightness, drawn
// as a repeating square tile. Built once; painting it costs no more than any
// other tiled image fill. juce::FillType is final, so the fill is held and
// handed out as a juce::FillType (it converts implicitly wherever one is
// expected, e.g. Graphics::setFillType).
#include <juce_graphics/juce_graphics.h>

class CkxoJGrainyColourFill
{
public:
    /** @param baseColour  colour whose hue and saturation every pixel keeps
        @param iTileSide   side of the square tile, pixels (at least 1)
        @param fGrain      largest brightness deviation from the base colour (0..1) */
    CkxoJGrainyColourFill(juce::Colour baseColour, int iTileSide, float fGrain);

    const juce::FillType& getFillType() const noexcept { return m_fill; }
    operator const juce::FillType&() const noexcept { return m_fill; }

    const juce::Image& getTile() const noexcept { return m_tile; }
    juce::Colour getBaseColour() const noexcept { return m_baseColour; }
    float getGrainAmount() const noexcept { return m_fGrain; }

private:
    static juce::Image makeTile(juce::Colour baseColour, int iTileSide, float fGrain);

    juce::Image m_tile;
    juce::Colour m_baseColour;
    float m_fGrain;
    juce::FillType m_fill;
};
