#pragma once

namespace kxoControllableAudio
{
/** Mix-in for sources that behave differently while they fade out during a
    crossfade (the gain stage stops ramping; the memory source keeps its
    position). Whoever runs the crossfade sets the flag and calls the hooks. */
class CrossfadeableSource
{
public:
    virtual ~CrossfadeableSource() = default;

    virtual void onBeginCrossfadeOut() {}
    virtual void onEndCrossfadeOut() {}
    bool isInCrossfadeOut() const noexcept { return m_bInCrossfadeOut; }
    void setInCrossfadeOut(bool inCrossfadeOut) noexcept { m_bInCrossfadeOut = inCrossfadeOut; }

private:
    bool m_bInCrossfadeOut = false;
};
} // namespace kxoControllableAudio
