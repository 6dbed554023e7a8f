#include "SharedGUIComps/CkxoJGrainyColourFill.h"

namespace
{
// A fixed seed keeps the grain identical from run to run (and in snapshots).
constexpr juce::int64 kGrainSeed = 1234;
} // namespace

CkxoJGrainyColourFill::CkxoJGrainyColourFill(juce::Colour baseColour, int iTileSide, float fGrain)
    : m_tile(makeTile(baseColour, iTileSide, fGrain)), m_baseColour(baseColour), m_fGrain(fGrain),
      m_fill(m_tile, juce::AffineTransform())
{
}

juce::Image CkxoJGrainyColourFill::makeTile(juce::Colour baseColour, int iTileSide, float fGrain)
{
    jassert(iTileSide > 0);
    const int iSide = juce::jmax(1, iTileSide);
    juce::Image tile(juce::Image::RGB, iSide, iSide, false);
    juce::Random random(kGrainSeed);
    const float fBaseBrightness = baseColour.getBrightness();

    // Column-major order and two draws per pixel, so that the grain pattern
    // depends only on the seed, the side and the amount.
    for (int x = 0; x < iSide; ++x)
    {
        for (int y = 0; y < iSide; ++y)
        {
            const float r1 = random.nextFloat();
            const float r2 = random.nextFloat();
            const float d = (r1 * fGrain - fGrain) + r2 * fGrain;
            tile.setPixelAt(x, y, baseColour.withBrightness(juce::jlimit(0.0f, 1.0f, fBaseBrightness + d)));
        }
    }
    return tile;
}
