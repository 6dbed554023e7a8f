/*
 * Wraps one engine driver as an audio source. prepareToPlay starts the engine and resets the
 * stored results. getNextAudioBlock feeds the block's channel pointers to the engine.
 * releaseResources finishes the engine and stores its results. The result getters read only these
 * stored copies, so they stay readable after the engine is destroyed.
 */
#include "sonicCL/audio/SonicRyvbeatSource.h"

CkxoJSonicRyvbeatSource::CkxoJSonicRyvbeatSource() : CkxoJSonicRyvbeatSource(EngineFactory{}) {}

CkxoJSonicRyvbeatSource::CkxoJSonicRyvbeatSource(EngineFactory factory) : m_driver(std::move(factory)) {}

CkxoJSonicRyvbeatSource::~CkxoJSonicRyvbeatSource()
{
    // Releases the engine even if the stream was never released.
    releaseSdkResources();
}

void CkxoJSonicRyvbeatSource::releaseSdkResources()
{
    m_driver.releaseEngine();
}

void CkxoJSonicRyvbeatSource::prepareToPlay(int, double dSampleRate)
{
    stEngineSettings settings;
    settings.eVersion = CryvBEAT_If::kEngineV3;
    settings.fSegmentLengthInS = kSegmentLengthInS;
    // Copying right after start replaces the previous analysis's results and error text with the
    // fresh engine's state, so stale results never outlive a new run.
    m_driver.start(juce::roundToInt(dSampleRate), m_iNumChannels, settings);
    copyResults();

    // The pointer array is allocated here, once per analysis, so that getNextAudioBlock allocates
    // nothing. At least one slot is allocated, so a zero channel count still gives a valid block.
    m_iNumChannelPointers = juce::jmax(0, m_iNumChannels);
    m_ppfChannelPointers.calloc(static_cast<size_t>(juce::jmax(1, m_iNumChannelPointers)));
}

void CkxoJSonicRyvbeatSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& block)
{
    jassert(block.buffer != nullptr && block.buffer->getNumChannels() == m_iNumChannels);
    // Without an engine (never started, or already released) blocks are ignored.
    if (!m_driver.hasEngine() || block.buffer == nullptr || block.numSamples <= 0)
        return;

    // The engine reads one pointer per configured channel. A block with fewer
    // channels (a caller error) repeats its channels instead of letting the
    // engine read past the buffer.
    const int iBlockChannels = block.buffer->getNumChannels();
    if (iBlockChannels < 1)
        return;
    // With 2 configured channels and a mono block, both pointers refer to channel 0. Block
    // channels beyond the configured count are not passed on.
    for (int c = 0; c < m_iNumChannelPointers; ++c)
        m_ppfChannelPointers[c] = block.buffer->getWritePointer(c % iBlockChannels, block.startSample);

    m_driver.feed(m_ppfChannelPointers.get(), block.numSamples);
}

void CkxoJSonicRyvbeatSource::releaseResources()
{
    // When the engine is gone, the stored results are left untouched; this is the path
    // abandonAnalysis relies on.
    if (!m_driver.hasEngine())
        return;
    m_driver.finish();
    copyResults();
}

void CkxoJSonicRyvbeatSource::copyResults()
{
    // The results are copied into members so the getters do not depend on the driver's lifetime.
    const auto& results = m_driver.results();
    m_sErrorMessage = juce::String(m_driver.errorText());
    m_aBeatInfos.clearQuick();
    m_aBeatInfos.addArray(results.beats.data(), static_cast<int>(results.beats.size()));
    m_iNumberOfBeatMarks = static_cast<int>(results.beats.size());
    m_iTimeSignature = results.timeSignatureIdx;
    m_iFirstDownBeat = results.firstDownbeat;
    m_fInitialBPM = results.initialTempo;
    m_fOverallTempo = results.overallTempo;
    m_fOverallTempoStraight = results.overallTempoStraight;
}

// This and the two getters below each take one field per beat, in the engine's order, reserving
// storage once.
juce::Array<int> CkxoJSonicRyvbeatSource::getBeatPositions() const
{
    juce::Array<int> positions;
    positions.ensureStorageAllocated(m_aBeatInfos.size());
    for (const auto& beat : m_aBeatInfos)
        positions.add(beat.position);
    return positions;
}

juce::Array<float> CkxoJSonicRyvbeatSource::getBeatProbabilities() const
{
    juce::Array<float> probabilities;
    probabilities.ensureStorageAllocated(m_aBeatInfos.size());
    for (const auto& beat : m_aBeatInfos)
        probabilities.add(beat.probability);
    return probabilities;
}

juce::Array<float> CkxoJSonicRyvbeatSource::getBPMS() const
{
    juce::Array<float> tempi;
    tempi.ensureStorageAllocated(m_aBeatInfos.size());
    for (const auto& beat : m_aBeatInfos)
        tempi.add(beat.bpm);
    return tempi;
}
