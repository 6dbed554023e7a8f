/*
 * Assembles the analysis chain: the streaming file source is the root and the analysis source is
 * its only stage. This object owns the analysis source. File queries go to the file source and
 * result queries to the analysis source. A file is opened through the file source's
 * "audioFileName" parameter. Results reflect the last time the chain was pulled and released.
 */
#include "sonicCL/analysis/RyvbeatAudioChain.h"

RyvbeatAudioChain::RyvbeatAudioChain() : RyvbeatAudioChain(CkxoJSonicRyvbeatSource::EngineFactory{}) {}

RyvbeatAudioChain::RyvbeatAudioChain(CkxoJSonicRyvbeatSource::EngineFactory engineFactory)
    : kxoControllableAudio::AudioSourceChain(new kxoControllableLib::ForwardToFirstStrategy(), nullptr),
      m_pAnalysisSource(engineFactory.create && engineFactory.destroy
                            ? std::make_unique<CkxoJSonicRyvbeatSource>(std::move(engineFactory))
                            : std::make_unique<CkxoJSonicRyvbeatSource>()),
      m_pFileSource(new kxoControllableAudio::StreamingFileAudioSource())
{
    setRootSource(m_pFileSource.get());
    // The chain wraps the analysis source but does not own it: this object does.
    addSource(m_pAnalysisSource.get(), false);
}

RyvbeatAudioChain::~RyvbeatAudioChain()
{
    // Drop the engine first so that the final release below does not run the
    // whole analysis of the last file a second time on the way out.
    m_pAnalysisSource->releaseSdkResources();
    // The analysis source's releaseResources returns early when it has no engine, so this release
    // does not finish an analysis.
    releaseResources();
}

void RyvbeatAudioChain::setFilename(const juce::String& name)
{
    // If the file source has no such parameter, the file name is ignored.
    if (auto* pParameter = m_pFileSource->getParameter("audioFileName"))
        pParameter->getValue()->setString(name);
}

juce::int64 RyvbeatAudioChain::getTotalLength()
{
    auto* pParameter = m_pFileSource->getParameter("totalLength");
    // A missing parameter reports 0, which makes a later run read nothing.
    return pParameter != nullptr ? static_cast<juce::int64>(pParameter->getValue()->getInt()) : 0;
}

double RyvbeatAudioChain::getSampleRate()
{
    return m_pFileSource->getSampleRate();
}
int RyvbeatAudioChain::getNumChannels()
{
    return m_pFileSource->getNumChannels();
}
void RyvbeatAudioChain::setNumChannels(int iNumChannels)
{
    // Takes effect at the analysis source's next prepareToPlay, not during a running analysis.
    m_pAnalysisSource->setNumChannels(iNumChannels);
}

void RyvbeatAudioChain::abandonAnalysis()
{
    // With the engine gone, the analysis source's releaseResources skips finish and copyResults.
    // The results therefore keep what prepareToPlay copied when the engine started.
    m_pAnalysisSource->releaseSdkResources();
}

juce::String RyvbeatAudioChain::getErrorMessage() const
{
    return m_pAnalysisSource->getErrorMessage();
}
float RyvbeatAudioChain::getOverallTempo() const
{
    // This and the queries below return the analysis source's copies from its last prepareToPlay
    // or release.
    return m_pAnalysisSource->getOverallTempo();
}
int RyvbeatAudioChain::getTimeSignature() const
{
    return m_pAnalysisSource->getTimeSignature();
}
int RyvbeatAudioChain::getFirstDownBeatEstimate() const
{
    return m_pAnalysisSource->getFirstDownBeatEstimate();
}
int RyvbeatAudioChain::getNumberOfBeatMarks() const
{
    return m_pAnalysisSource->getNumberOfBeatMarks();
}
const juce::Array<stBeatInfo>& RyvbeatAudioChain::getBeatInfos() const
{
    return m_pAnalysisSource->getBeatInfos();
}
juce::Array<int> RyvbeatAudioChain::getBeatPositions() const
{
    return m_pAnalysisSource->getBeatPositions();
}
