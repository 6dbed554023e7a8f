/*
 * Shared Vamp plumbing for the engine plugins. It maps four parameters onto engine settings,
 * collects audio, and feeds it to a CEngineDriver. initialise checks the block layout, sizes
 * per-channel buffers of kEngineBlock samples, and starts the driver. process copies only the new
 * samples of each block into those buffers and hands each full buffer to the driver. Subclasses
 * call feedRest before finishing to pass on the last partial buffer. The parameter values are read
 * in start(), so changes take effect at the next initialise or reset.
 */
#include "EnginePlugin.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* kEngineParam = "engine";
constexpr const char* kBeatListParam = "beatlist";
constexpr const char* kMinBpmParam = "minbpm";
constexpr const char* kMaxBpmParam = "maxbpm";

// A non-finite value falls back to the given default. Any other value is limited to the hint
// range.
float clampedTempo(float fValue, float fDefault)
{
    if (!std::isfinite(fValue))
        return fDefault;
    return std::clamp(fValue, CEngineDriver::kMinHintBpm, CEngineDriver::kMaxHintBpm);
}

// Rounds to the nearest choice inside 0..iCount-1. With 3 choices, 1.6 gives 2, 7 gives 2, and NaN
// gives 0.
int clampedChoice(float fValue, int iCount)
{
    if (!std::isfinite(fValue))
        return 0;
    return static_cast<int>(std::lround(std::clamp(fValue, 0.f, float(iCount - 1))));
}
} // namespace

// The engine runs at the rounded host rate, so 44099.6 becomes 44100.
CEnginePlugin::CEnginePlugin(float fInputSampleRate)
    : Vamp::Plugin(fInputSampleRate), m_iEngineRate(static_cast<int>(std::lround(fInputSampleRate)))
{
}

CEnginePlugin::ParameterList CEnginePlugin::getParameterDescriptors() const
{
    auto list = choiceParameters();
    for (auto& tempo : tempoRangeParameters())
        list.push_back(std::move(tempo));
    return list;
}

CEnginePlugin::ParameterList CEnginePlugin::tempoRangeParameters()
{
    ParameterList list;
    for (const bool bMin : {true, false})
    {
        ParameterDescriptor tempo;
        tempo.identifier = bMin ? kMinBpmParam : kMaxBpmParam;
        tempo.name = bMin ? "Minimum tempo" : "Maximum tempo";
        tempo.description =
            "Tempo range hint: the first tempo estimate is moved into the range by factors of "
            "2 (or 3) before the beats are tracked. 30 to 300 (the defaults) means no hint; "
            "a minimum not below the maximum is ignored";
        tempo.unit = "BPM";
        tempo.minValue = CEngineDriver::kMinHintBpm;
        tempo.maxValue = CEngineDriver::kMaxHintBpm;
        tempo.defaultValue = bMin ? CEngineDriver::kMinHintBpm : CEngineDriver::kMaxHintBpm;
        tempo.isQuantized = false;
        list.push_back(tempo);
    }
    return list;
}

CEnginePlugin::ParameterList CEnginePlugin::choiceParameters()
{
    ParameterList list;
    ParameterDescriptor engine;
    engine.identifier = kEngineParam;
    engine.name = "Engine";
    engine.description = "Engine version: v3 (meter-aware, the application's), v0 (loop-based) or v4 "
                         "(whole-signal tempo and meter)";
    engine.minValue = 0;
    engine.maxValue = 2;
    engine.defaultValue = 0;
    engine.isQuantized = true;
    engine.quantizeStep = 1;
    engine.valueNames = {"v3", "v0", "v4"};
    list.push_back(engine);

    ParameterDescriptor beatList;
    beatList.identifier = kBeatListParam;
    beatList.name = "Beat list";
    beatList.description = "Tracked (every beat with its own tempo) or straight (an even grid at one tempo)";
    beatList.minValue = 0;
    beatList.maxValue = 1;
    beatList.defaultValue = 0;
    beatList.isQuantized = true;
    beatList.quantizeStep = 1;
    beatList.valueNames = {"tracked", "straight"};
    list.push_back(beatList);
    return list;
}

// An unknown identifier reads as 0.
float CEnginePlugin::getParameter(std::string identifier) const
{
    if (identifier == kEngineParam)
        return float(m_iEngine);
    if (identifier == kBeatListParam)
        return float(m_iBeatList);
    if (identifier == kMinBpmParam)
        return m_fMinBpm;
    if (identifier == kMaxBpmParam)
        return m_fMaxBpm;
    return 0.f;
}

void CEnginePlugin::setParameter(std::string identifier, float fValue)
{
    if (identifier == kEngineParam)
        m_iEngine = clampedChoice(fValue, 3);
    else if (identifier == kBeatListParam)
        m_iBeatList = clampedChoice(fValue, 2);
    else if (identifier == kMinBpmParam)
        m_fMinBpm = clampedTempo(fValue, CEngineDriver::kMinHintBpm);
    else if (identifier == kMaxBpmParam)
        m_fMaxBpm = clampedTempo(fValue, CEngineDriver::kMaxHintBpm);
}

// Engine indices follow the valueNames order: 0 is v3, 1 is v0, 2 is v4. A range that covers the
// whole hint span, or one with min not below max, leaves the settings' own tempo fields as they
// are. For example, 140 to 100 gives no hint.
stEngineSettings CEnginePlugin::settings() const
{
    stEngineSettings s;
    s.eVersion = m_iEngine == 1   ? CryvBEAT_If::kEngineV0
                 : m_iEngine == 2 ? CryvBEAT_If::kEngineV4
                                  : CryvBEAT_If::kEngineV3;
    s.eBeatList = m_iBeatList == 1 ? CryvBEAT_If::kTempoStraight : CryvBEAT_If::kTempoVariable;
    const bool bWholeRange =
        m_fMinBpm <= CEngineDriver::kMinHintBpm && m_fMaxBpm >= CEngineDriver::kMaxHintBpm;
    // A turned-round range cannot be meant; analysing without a hint beats refusing to analyse.
    if (!bWholeRange && m_fMinBpm < m_fMaxBpm)
    {
        s.fMinBpm = m_fMinBpm;
        s.fMaxBpm = m_fMaxBpm;
    }
    return s;
}

// Refuses a step larger than the block, since process() takes the first stepSize samples of each
// block.
bool CEnginePlugin::initialise(size_t channels, size_t stepSize, size_t blockSize)
{
    if (channels < getMinChannelCount() || channels > getMaxChannelCount() || stepSize == 0 ||
        blockSize == 0 || stepSize > blockSize)
        return false;
    m_iChannels = channels;
    m_iStep = stepSize;
    // The pointers below point into these vectors, so the buffers must not be resized again until
    // initialise runs again.
    m_buffers.assign(channels, std::vector<float>(kEngineBlock, 0.f));
    m_channelPointers.resize(channels);
    for (size_t c = 0; c < channels; ++c)
        m_channelPointers[c] = m_buffers[c].data();
    return start();
}

// Clears any part-filled buffer and starts the driver with the current parameters. A failure to
// create the engine leaves the plugin inert until the next start.
bool CEnginePlugin::start()
{
    m_iBuffered = 0;
    m_driver.start(m_iEngineRate, static_cast<int>(m_iChannels), settings());
    m_bStarted = m_driver.hasEngine();
    return m_bStarted;
}

// Does nothing before initialise, since there is no channel count to start with.
void CEnginePlugin::reset()
{
    if (m_iChannels > 0)
        start();
}

CEnginePlugin::FeatureSet CEnginePlugin::process(const float* const* inputBuffers, Vamp::RealTime)
{
    // Overlapping blocks: only the first step of each block is new audio.
    size_t iDone = 0;
    // Fills the engine buffer in pieces. If the step is 512 and 300 slots are free, 300 samples go
    // in, the full buffer is fed, and the other 212 start the next one.
    while (m_bStarted && iDone < m_iStep)
    {
        const size_t iTake = std::min(m_iStep - iDone, size_t(kEngineBlock - m_iBuffered));
        for (size_t c = 0; c < m_iChannels; ++c)
            std::copy_n(inputBuffers[c] + iDone, iTake, m_buffers[c].data() + m_iBuffered);
        m_iBuffered += static_cast<int>(iTake);
        iDone += iTake;
        if (m_iBuffered == kEngineBlock)
            feedBuffered();
    }
    return {};
}

// Passes only the samples actually buffered, so a partial last block is not padded.
void CEnginePlugin::feedBuffered() noexcept
{
    if (m_iBuffered > 0)
        m_driver.feed(m_channelPointers.data(), m_iBuffered);
    m_iBuffered = 0;
}

void CEnginePlugin::feedRest() noexcept
{
    if (m_bStarted)
        feedBuffered();
}

// Positions are sample counts at the engine's rate.
Vamp::RealTime CEnginePlugin::timeOf(int iPosition) const
{
    return Vamp::RealTime::frame2RealTime(iPosition, static_cast<unsigned int>(m_iEngineRate));
}
