/*
 * Implements the chain's seekable front. It pulls the whole chain, applies seeks written to its
 * "nextReadPosition" parameter before a block, and writes the seekable stage's position back after
 * it. The published position lets the proxy tell a seek written by a user from one it wrote
 * itself. Changes of the root's "totalLength" parameter make the proxy read the length again from
 * its target.
 */
#include "ControllableAudio/core/AudioSourceChain.h"
#include "ControllableAudio/core/SampleLimits.h"

namespace kxoControllableAudio
{
AudioSourceChain::PositionableProxy::PositionableProxy(AudioSourceChain& chain)
    : m_chain(chain),
      m_nextReadPosition(kxoControllableAPI::ParameterType::INT->createParameter("nextReadPosition")),
      m_totalLength(kxoControllableAPI::ParameterType::INT->createParameter("totalLength"))
{
    // Stages are searched from the last to the first, so with positionable stages 1 and 2, stage 2
    // becomes the target; the root is used only when no stage qualifies.
    for (int i = chain.getNumStages(); --i >= 0 && m_pTarget == nullptr;)
        if (auto* stage = chain.getStage(i); stage->isPositionable())
            m_pTarget = stage->getPositionableAudioSource();
    if (m_pTarget == nullptr)
        m_pTarget = chain.getPositionableRootSource();

    if (auto* root = chain.getRoot(); root != nullptr && root->isControllable())
        if (auto* controllable = root->getControllable())
            m_pRootTotalLength = controllable->getParameter("totalLength");
    jassert(m_pTarget != nullptr && m_pRootTotalLength != nullptr);
    if (m_pRootTotalLength != nullptr)
        m_pRootTotalLength->addChangeListener(this, true);

    m_nextReadPosition.description = "The sample position of the next block.";
    m_nextReadPosition.defaultValue = 0;
    m_nextReadPosition.minValue = 0;
    m_nextReadPosition.maxValue = m_totalLength.value;
    addParameter(m_nextReadPosition.getParameterDef(), true);
    // m_position is bound to the parameter's value here, so publishTargetPosition can write it
    // without a change notification of its own.
    m_position.updateTarget(m_nextReadPosition.getParameter()->getValue());

    m_totalLength.description = "The length in samples.";
    m_totalLength.defaultValue = m_pTarget != nullptr ? clampedSampleCount(m_pTarget->getTotalLength()) : 0;
    addParameter(m_totalLength.getParameterDef(), true);
}

AudioSourceChain::PositionableProxy::~PositionableProxy()
{
    if (m_pRootTotalLength != nullptr)
        m_pRootTotalLength->removeChangeListener(this, true);
}

void AudioSourceChain::PositionableProxy::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    m_chain.prepareToPlay(samplesPerBlockExpected, sampleRate);
    if (m_pTarget == nullptr)
        return;
    // The length is read again after the chain is prepared, when the sources may know their
    // length.
    m_totalLength.setValue(clampedSampleCount(m_pTarget->getTotalLength()));
    publishTargetPosition();
}

void AudioSourceChain::PositionableProxy::releaseResources()
{
    m_chain.releaseResources();
}

void AudioSourceChain::PositionableProxy::getNextAudioBlock(const juce::AudioSourceChannelInfo& block)
{
    // Seek only when "nextReadPosition" was written since the proxy last set it; a
    // seek made on the target itself (through the root's own parameters) stands.
    const int requested = m_nextReadPosition.loadRaw();
    // Example: after a block the proxy published 1024; if a caller writes 0, then 0 differs from
    // both 1024 and the target's 1024, so the target seeks to 0.
    if (m_pTarget != nullptr && requested != m_iPublishedPosition &&
        requested != m_pTarget->getNextReadPosition())
        m_pTarget->setNextReadPosition(requested);
    m_chain.getNextAudioBlock(block);
    // After the block the target's new position, for example 1536 after 512 samples, becomes the
    // published value.
    publishTargetPosition();
}

void AudioSourceChain::PositionableProxy::setNextReadPosition(juce::int64 position)
{
    jassert(isValidSampleCount(position));
    // Invalid positions are ignored in release builds after the assertion.
    if (m_pTarget == nullptr || !isValidSampleCount(position))
        return;
    m_pTarget->setNextReadPosition(position);
    // Publishing makes the requested and published values equal, so the next block does not seek
    // again.
    publishTargetPosition();
}

void AudioSourceChain::PositionableProxy::publishTargetPosition()
{
    if (m_pTarget == nullptr)
        return;
    const auto position = m_pTarget->getNextReadPosition();
    jassert(isValidSampleCount(position));
    // The int parameter receives the value converted by clampedSampleCount; the same value is kept
    // for the comparison in getNextAudioBlock.
    m_iPublishedPosition = clampedSampleCount(position);
    m_position.set(m_iPublishedPosition, false);
    // Listeners are notified here because the raw write through m_position does not notify them.
    m_nextReadPosition.getParameter()->informChangeListeners(false, false);
}

juce::int64 AudioSourceChain::PositionableProxy::getNextReadPosition() const
{
    return m_pTarget != nullptr ? m_pTarget->getNextReadPosition() : 0;
}

juce::int64 AudioSourceChain::PositionableProxy::getTotalLength() const
{
    return m_pTarget != nullptr ? m_pTarget->getTotalLength() : 0;
}

bool AudioSourceChain::PositionableProxy::isLooping() const
{
    return m_pTarget != nullptr && m_pTarget->isLooping();
}

void AudioSourceChain::PositionableProxy::setLooping(bool shouldLoop)
{
    if (m_pTarget != nullptr)
        m_pTarget->setLooping(shouldLoop);
}

void AudioSourceChain::PositionableProxy::changeListenerCallback(kxoControllableAPI::ParameterPtr parameter)
{
    if (parameter != m_pRootTotalLength || m_pTarget == nullptr)
        return;
    // The length comes from the target, which may be a stage rather than the root whose parameter
    // changed.
    m_totalLength.setValue(clampedSampleCount(m_pTarget->getTotalLength()));
    m_totalLength.getParameter()->informChangeListeners(false, false);
}
} // namespace kxoControllableAudio
