#pragma once
// The seekable front of an audio source chain; included by AudioSourceChain.h.

namespace kxoControllableAudio
{
/** Pulls the whole chain and reports and sets the position of the chain's
    seekable stage (the last positionable stage, else the root). Exposes
    "nextReadPosition" (write it to seek) and "totalLength".

    Threads: blocks, prepare and release on the thread that pulls audio; the
    parameters may be written from any thread and are picked up at the start of
    the next block. */
class AudioSourceChain::PositionableProxy : public juce::PositionableAudioSource,
                                            public kxoControllableLib::BasicControllable,
                                            public kxoControllableAPI::ParameterChangeListener
{
public:
    explicit PositionableProxy(AudioSourceChain& chain);
    ~PositionableProxy() override;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override;
    void setNextReadPosition(juce::int64 position) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    void setLooping(bool shouldLoop) override;

    /** The root's "totalLength" changed: the length is read again. */
    void changeListenerCallback(kxoControllableAPI::ParameterPtr parameter) override;

    juce::PositionableAudioSource* getTarget() const noexcept { return m_pTarget; }

private:
    void publishTargetPosition();

    AudioSourceChain& m_chain;
    juce::PositionableAudioSource* m_pTarget = nullptr;
    kxoControllableHandle::IntParamDefHandle m_nextReadPosition;
    kxoControllableHandle::IntParamDefHandle m_totalLength;
    kxoControllableLib::IntShortcutValue m_position; // raw access to "nextReadPosition"
    int m_iPublishedPosition = 0;                    // what the proxy last wrote there
    kxoControllableAPI::ParameterPtr m_pRootTotalLength;
};
} // namespace kxoControllableAudio
