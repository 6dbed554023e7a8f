#pragma once
// An audio source that hands everything it receives to one instance of the beat
// analysis engine and keeps the engine's results once the stream ends. The
// audio passes through unchanged.
#include <juce_audio_basics/juce_audio_basics.h>

#include "EngineDriver/EngineDriver.h"

/** Lifecycle, driven by whoever pulls the stream (the analysis worker):
    prepareToPlay starts a fresh engine (version 3) through the engine driver,
    getNextAudioBlock feeds each block to its pre-analysis, releaseResources
    finishes the engine and copies the beat list, time signature, first
    downbeat and tempi. Engine failures are the driver's error text, each
    sentence ending in ". ".

    Threads: prepareToPlay, getNextAudioBlock and releaseResources run on one
    worker thread, one after the other; setNumChannels and the queries run on
    the message thread while no analysis runs. No locks are taken.

    Real-time: getNextAudioBlock allocates nothing and passes the block's
    samples to the engine in place. */
class CkxoJSonicRyvbeatSource : public juce::AudioSource
{
public:
    /** How engines are made and released (empty: the real engine). Tests may
        substitute an engine that records the calls it receives. */
    using EngineFactory = CEngineDriver::EngineFactory;

    static constexpr float kSegmentLengthInS = 30.0f;

    CkxoJSonicRyvbeatSource();
    explicit CkxoJSonicRyvbeatSource(EngineFactory factory);
    ~CkxoJSonicRyvbeatSource() override;

    /** Starts a new analysis; the block size is not used. */
    void prepareToPlay(int iSamplesPerBlockExpected, double dSampleRate) override;
    /** Ends the analysis and collects the results. */
    void releaseResources() override;
    /** Hands the block's samples to the engine; leaves the audio untouched. */
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override;

    /** Channels given to the engine at the next prepareToPlay (and expected in
        every block). Message thread, between analyses. */
    void setNumChannels(int iNumChannels) { m_iNumChannels = iNumChannels; }
    int getNumChannels() const noexcept { return m_iNumChannels; }

    // Results of the last analysis (message thread, after it has ended).
    juce::String getErrorMessage() const { return m_sErrorMessage; }
    int getNumberOfBeatMarks() const noexcept { return m_iNumberOfBeatMarks; }
    /** Eighth notes per bar; 0 when no bar period was found. */
    int getTimeSignature() const noexcept { return m_iTimeSignature; }
    int getFirstDownBeatEstimate() const noexcept { return m_iFirstDownBeat; }
    float getInitialBPMEstimate() const noexcept { return m_fInitialBPM; }
    /** Tempo of the tracked (variable) beat list, beats per minute. */
    float getOverallTempo() const noexcept { return m_fOverallTempo; }
    /** Tempo of the straight beat grid, beats per minute. */
    float getOverallTempoStraight() const noexcept { return m_fOverallTempoStraight; }
    /** The beat list in the engine's order; callers copy what they keep. */
    const juce::Array<stBeatInfo>& getBeatInfos() const noexcept { return m_aBeatInfos; }
    juce::Array<int> getBeatPositions() const;
    juce::Array<float> getBeatProbabilities() const;
    juce::Array<float> getBPMS() const;

    /** Destroys the engine instance, if any. */
    void releaseSdkResources();

private:
    void copyResults();

    CEngineDriver m_driver;
    int m_iNumChannels = 2;
    juce::HeapBlock<float*> m_ppfChannelPointers;
    int m_iNumChannelPointers = 0;
    juce::String m_sErrorMessage;
    int m_iNumberOfBeatMarks = 0;
    int m_iTimeSignature = 0;
    int m_iFirstDownBeat = 0;
    float m_fInitialBPM = 0.0f;
    float m_fOverallTempo = 0.0f;
    float m_fOverallTempoStraight = 0.0f;
    juce::Array<stBeatInfo> m_aBeatInfos;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CkxoJSonicRyvbeatSource)
};
