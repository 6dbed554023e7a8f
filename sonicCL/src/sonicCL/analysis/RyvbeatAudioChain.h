#pragma once
// The analysis chain: a streaming file source at the root and the analysis
// source behind it, plus the queries the main component needs.
#include <memory>

#include "ControllableAudio/core/AudioSourceChain.h"
#include "ControllableAudio/sources/StreamingFileAudioSource.h"
#include "sonicCL/audio/SonicRyvbeatSource.h"

/** One file at a time, replaced by setFilename. Pulling the chain from the
    first to the last sample and then releasing it runs one analysis; the
    results are read afterwards.

    Threads: setFilename, setNumChannels and the queries on the message thread
    while no analysis runs; prepare, blocks and release on the analysis
    worker. */
class RyvbeatAudioChain : public kxoControllableAudio::AudioSourceChain
{
public:
    RyvbeatAudioChain();
    /** Analyses with engines from @p engineFactory (tests use it to provoke
        engine failures). */
    explicit RyvbeatAudioChain(CkxoJSonicRyvbeatSource::EngineFactory engineFactory);
    ~RyvbeatAudioChain() override;

    /** Opens @p name (through the file source's "audioFileName"). */
    void setFilename(const juce::String& name);
    /** Length of the open file, samples. */
    juce::int64 getTotalLength();
    /** Sample rate of the open file, Hz. Hides the chain's own rate (the rate
        given to the last prepareToPlay). */
    double getSampleRate();
    /** Channels of the open file; 0 when no file is open. */
    int getNumChannels();
    void setNumChannels(int iNumChannels);

    /** Drops the engine of the running analysis, so that the release that
        follows returns at once instead of running the final passes over
        partial data; the results stay empty. Analysis worker only, between
        the last block and the release (after a cancel). */
    void abandonAnalysis();

    juce::String getErrorMessage() const;
    float getOverallTempo() const;
    int getTimeSignature() const;
    int getFirstDownBeatEstimate() const;
    int getNumberOfBeatMarks() const;
    const juce::Array<stBeatInfo>& getBeatInfos() const;
    juce::Array<int> getBeatPositions() const;

    kxoControllableAudio::StreamingFileAudioSource& getFileSource() noexcept { return *m_pFileSource; }

private:
    std::unique_ptr<CkxoJSonicRyvbeatSource> m_pAnalysisSource;
    kxoControllableAudio::StreamingFileAudioSourcePtr m_pFileSource;

    JUCE_DECLARE_NON_COPYABLE(RyvbeatAudioChain)
};

using RyvbeatAudioChainPtr = juce::ReferenceCountedObjectPtr<RyvbeatAudioChain>;
