#include "sonicCL/audio/SonicRyvbeatSource.h"

namespace
{
CkxoJSonicRyvbeatSource::EngineFactory makeDefaultFactory()
{
    return {
        [](CryvBEAT_If*& pEngine, int iSampleRate, int iNumChannels, CryvBEAT_If::eryvBEATVersion_t eVersion,
           float fSegmentLength)
        { return CryvBEAT_If::CreateInstance(pEngine, iSampleRate, iNumChannels, eVersion, fSegmentLength); },
        [](CryvBEAT_If*& pEngine) { return CryvBEAT_If::DestroyInstance(pEngine); }};
}
} // namespace

CkxoJSonicRyvbeatSource::CkxoJSonicRyvbeatSource() : CkxoJSonicRyvbeatSource(makeDefaultFactory()) {}

CkxoJSonicRyvbeatSource::CkxoJSonicRyvbeatSource(EngineFactory factory) : m_factory(std::move(factory))
{
    jassert(m_factory.create && m_factory.destroy);
}

CkxoJSonicRyvbeatSource::~CkxoJSonicRyvbeatSource()
{
    releaseSdkResources();
}

void CkxoJSonicRyvbeatSource::releaseSdkResources()
{
    if (m_pEngine != nullptr)
        m_factory.destroy(m_pEngine);
    m_pEngine = nullptr;
}

void CkxoJSonicRyvbeatSource::resetResults()
{
    m_sErrorMessage.clear();
    m_aBeatInfos.clearQuick();
    m_iNumberOfBeatMarks = 0;
    m_iTimeSignature = 0;
    m_iFirstDownBeat = 0;
    m_fInitialBPM = 0.0f;
    m_fOverallTempo = 0.0f;
    m_fOverallTempoStraight = 0.0f;
}

void CkxoJSonicRyvbeatSource::appendError(const char* pcOperation, int iCode)
{
    m_sErrorMessage << "CryvBEAT_If::" << pcOperation << "() failed with error code " << iCode << ". ";
}

void CkxoJSonicRyvbeatSource::prepareToPlay(int, double dSampleRate)
{
    releaseSdkResources();
    resetResults();

    const int iResult = m_factory.create(m_pEngine, juce::roundToInt(dSampleRate), m_iNumChannels,
                                         CryvBEAT_If::kEngineV3, kSegmentLengthInS);
    if (iResult != CryvBEAT_If::kNoError)
    {
        appendError("CreateInstance", iResult);
        // A failed factory leaves the pointer null; make sure nothing half-made is used.
        m_pEngine = nullptr;
    }

    m_iNumChannelPointers = juce::jmax(0, m_iNumChannels);
    m_ppfChannelPointers.calloc(static_cast<size_t>(juce::jmax(1, m_iNumChannelPointers)));
}

void CkxoJSonicRyvbeatSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& block)
{
    jassert(block.buffer != nullptr && block.buffer->getNumChannels() == m_iNumChannels);
    if (m_pEngine == nullptr || block.buffer == nullptr || block.numSamples <= 0)
        return;

    // The engine reads one pointer per configured channel. A block with fewer
    // channels (a caller error) repeats its channels instead of letting the
    // engine read past the buffer.
    const int iBlockChannels = block.buffer->getNumChannels();
    if (iBlockChannels < 1)
        return;
    for (int c = 0; c < m_iNumChannelPointers; ++c)
        m_ppfChannelPointers[c] = block.buffer->getWritePointer(c % iBlockChannels, block.startSample);

    const int iResult = m_pEngine->PreAnalysis(m_ppfChannelPointers.get(), block.numSamples);
    // The first failing block explains the problem; later ones would only repeat it.
    if (iResult != CryvBEAT_If::kNoError && m_sErrorMessage.isEmpty())
        appendError("Process", iResult);
}

void CkxoJSonicRyvbeatSource::releaseResources()
{
    if (m_pEngine == nullptr)
        return;

    int iResult = m_pEngine->FinishPreAnalysis(true);
    // Too little material is not an error to report: the file simply has no beats.
    if (iResult == CryvBEAT_If::kNotEnoughData)
        return;
    if (iResult != CryvBEAT_If::kNoError)
        appendError("FinishPreAnalysis", iResult);

    iResult = m_pEngine->Process(0.0f, 0, false, false);
    if (iResult == CryvBEAT_If::kNotReady)
        return;
    if (iResult != CryvBEAT_If::kNoError)
        appendError("Process", iResult);

    m_iNumberOfBeatMarks = m_pEngine->GetNumBeatMarks(CryvBEAT_If::kTempoVariable);
    m_aBeatInfos.ensureStorageAllocated(m_iNumberOfBeatMarks);
    for (int i = 0; i < m_iNumberOfBeatMarks; ++i)
    {
        m_pEngine->GetBeatMark(&m_sBeatScratch, i, CryvBEAT_If::kTempoVariable);
        m_aBeatInfos.add(m_sBeatScratch);
    }
    m_iTimeSignature = m_pEngine->GetTimeSignatureIdx(CryvBEAT_If::kTempoVariable);
    m_iFirstDownBeat = m_pEngine->GetFirstDownBeatEstimate(m_iTimeSignature, CryvBEAT_If::kTempoVariable);
    m_fInitialBPM = m_pEngine->GetInitialBPMEstimate();
    m_fOverallTempo = m_pEngine->GetOverallTempo(CryvBEAT_If::kTempoVariable);
    m_fOverallTempoStraight = m_pEngine->GetOverallTempo(CryvBEAT_If::kTempoStraight);
}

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
