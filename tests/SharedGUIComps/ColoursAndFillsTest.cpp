/*
 * Tests the colour scheme: fixed ARGB values for the named colours and getters, shared grainy
 * fills that are created once, and per-pixel checks that grain tiles vary only in brightness
 * within the given amount. expectGrainWithinBounds walks every tile pixel. It compares each
 * pixel's brightness with the base colour and its RGB with the base colour set to the pixel's
 * brightness. Identical construction arguments must give identical tiles.
 */
#include <gtest/gtest.h>

#include "SharedGUIComps/CkxoJFerromelColoursAndFills.h"

namespace
{
using Scheme = CkxoJFerromelColoursAndFills;

// One 8-bit step of a channel, plus the rounding of the HSB to RGB conversion.
constexpr float kBrightnessQuantum = 1.0f / 255.0f;
// Per-channel tolerance in 0..255 units for the HSB round trip.
constexpr int kChannelTolerance = 2;

// fGrain is the largest brightness offset allowed, with one 8-bit quantum of slack.
void expectGrainWithinBounds(const CkxoJGrainyColourFill& fill, float fGrain)
{
    const auto& tile = fill.getTile();
    const juce::Colour base = fill.getBaseColour();
    // The starting values lie on the wrong side of any possible difference, so the first pixel
    // sets both.
    float fMin = 1.0f, fMax = -1.0f;
    for (int x = 0; x < tile.getWidth(); ++x)
    {
        for (int y = 0; y < tile.getHeight(); ++y)
        {
            const juce::Colour pixel = tile.getPixelAt(x, y);
            const float d = pixel.getBrightness() - base.getBrightness();
            fMin = std::min(fMin, d);
            fMax = std::max(fMax, d);
            // ASSERT stops the helper at the first bad pixel, and the streamed coordinates
            // identify it.
            ASSERT_LE(std::abs(d), fGrain + kBrightnessQuantum) << x << "," << y;
            // Same hue and saturation: the pixel is the base colour at its own brightness.
            const juce::Colour expected = base.withBrightness(pixel.getBrightness());
            ASSERT_NEAR(pixel.getRed(), expected.getRed(), kChannelTolerance);
            ASSERT_NEAR(pixel.getGreen(), expected.getGreen(), kChannelTolerance);
            ASSERT_NEAR(pixel.getBlue(), expected.getBlue(), kChannelTolerance);
        }
    }
    // A real grain: both darker and brighter pixels occur.
    EXPECT_LT(fMin, -fGrain / 2);
    EXPECT_GT(fMax, fGrain / 2);
}
} // namespace

TEST(ColoursAndFills, NamedColours)
{
    // Compared as ARGB, so alpha must match as well.
    const std::vector<std::pair<juce::Colour, juce::Colour>> cases = {
        {Scheme::kCLightBlue, juce::Colour(202, 209, 215)},
        {Scheme::kCDarkGrey, juce::Colour(80, 81, 90)},
        {Scheme::getLevelMeterColour(), juce::Colour(188, 198, 207)},
        {Scheme::getControlFill(), juce::Colour(93, 94, 104)},
        {Scheme::getControlStroke(), juce::Colour(54, 65, 73)},
        {Scheme::getControlHover(), juce::Colour(79, 95, 105)},
        {Scheme::getControlHighlight(), juce::Colour(66, 80, 89)},
        {Scheme::getControlBackground(), juce::Colour(119, 140, 156)},
        {Scheme::getControlText(), juce::Colour(80, 81, 90).darker(0.2f)},
        {Scheme::getVoiceColour(1), juce::Colour(238, 55, 50)},
        {Scheme::getVoiceColour(3), juce::Colour(48, 210, 52)},
        {Scheme::getBottomTabBackground(), Scheme::kCDarkGrey},
        {Scheme::getContentAreaBaseColour(), Scheme::kCLightBlue},
        {Scheme::getTopTabBackground(true, true), juce::Colours::white},
        {Scheme::getTopTabBackground(false, true), Scheme::kCDarkGrey.brighter(0.4f)},
        {Scheme::getTopTabBackground(false, false), Scheme::kCDarkGrey},
        {Scheme::forTopTabFont(true, false), juce::Colours::black},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].first.getARGB(), cases[i].second.getARGB()) << "case " << i;
}

TEST(ColoursAndFills, SharedFillsAreMadeOnceWithTheirBaseColours)
{
    const auto& accordion = Scheme::getAccordionBackground();
    // The same address on both calls shows the getter returns one shared object.
    EXPECT_EQ(&accordion, &Scheme::getAccordionBackground());
    EXPECT_EQ(accordion.getBaseColour(), Scheme::kCLightBlue.darker(0.09f));
    EXPECT_EQ(Scheme::getContentAreaBackground().getBaseColour(), Scheme::kCLightBlue);
    EXPECT_EQ(accordion.getTile().getWidth(), 128);
    EXPECT_EQ(accordion.getTile().getHeight(), 128);
    // The fill is a tiled image drawn without any transform.
    EXPECT_TRUE(accordion.getFillType().isTiledImage());
    EXPECT_TRUE(accordion.getFillType().transform.isIdentity());
}

TEST(ColoursAndFills, GrainKeepsHueAndStaysWithinItsAmount)
{
    expectGrainWithinBounds(Scheme::getAccordionBackground(), 0.025f);
    expectGrainWithinBounds(Scheme::getContentAreaBackground(), 0.025f);
    // Brightness is limited to 0..1 near white.
    expectGrainWithinBounds(CkxoJGrainyColourFill(juce::Colour(120, 30, 30), 16, 0.2f), 0.2f);
}

TEST(ColoursAndFills, SameSeedGivesTheSameTile)
{
    // Both fills are built with the same arguments, so grain generation must be deterministic for
    // the pixels to match.
    CkxoJGrainyColourFill a(juce::Colours::orange, 32, 0.1f), b(juce::Colours::orange, 32, 0.1f);
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
            ASSERT_EQ(a.getTile().getPixelAt(x, y), b.getTile().getPixelAt(x, y));
}
