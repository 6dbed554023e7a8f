/*
 * Plays a positionable input backwards by reading the mirror range of input for each block into a
 * scratch buffer and copying it out in reverse order. When reverse is off, it reads forwards
 * straight into the block. The stage keeps its own output position, advanced by each block, and a
 * seek-pending flag that tells the forward path the input's position may not match that position.
 * Reverse blocks always seek the input themselves.
 */
#include "ControllableAudio/sources/PositionableReverser.h"

#include "ControllableAudio/core/SampleLimits.h"

namespace kxoControllableAudio
{
PositionableReverser::PositionableReverser()
    : m_reverse(kxoControllableAPI::ParameterType::BOOL->createParameter("reverse"))
{
    m_reverse.description = "Play the input backwards.";
    m_reverse.defaultValue = false;
    addParameter(m_reverse.getParameterDef(), false);
}

juce::PositionableAudioSource* PositionableReverser::getPositionableInput() const
{
    auto* input = getChainedInput();
    return input != nullptr && input->isPositionable() ? input->getPositionableAudioSource() : nullptr;
}

void PositionableReverser::prepareToPlay(int samplesPerBlockExpected, double)
{
    m_scratch.setSize(kScratchChannels, samplesPerBlockExpected);
    // Starts with a seek pending when reverse is on, so a later forward block realigns the input
    // before reading.
    m_bSeekPending = m_reverse.loadRaw();
}

void PositionableReverser::getNextAudioBlock(const juce::AudioSourceChannelInfo& block)
{
    auto* input = getPositionableInput();
    if (input == nullptr)
    {
        block.clearActiveBufferRegion();
        return;
    }
    const int n = block.numSamples;
    if (block.buffer->getNumChannels() > m_scratch.getNumChannels() || n > m_scratch.getNumSamples())
        m_scratch.setSize(juce::jmax(kScratchChannels, block.buffer->getNumChannels()), n);

    const auto total = input->getTotalLength();
    jassert(isValidSampleCount(total));
    const int pos = m_iNextReadPosition;
    const bool reverse = m_reverse.loadRaw();

    if (reverse)
    {
        // Output sample j is input sample total - 1 - (pos + j). Input samples
        // before 0 (past the start, backwards) are silence.
        const juce::int64 first = total - pos - n;
        const int silent = (int)juce::jlimit<juce::int64>(0, n, -first);
        m_scratch.clear(0, silent);
        if (silent < n)
        {
            input->setNextReadPosition(first + silent);
            const int channels = block.buffer->getNumChannels();
            // The view starts at scratch sample silent, so the input fills only the tail after the
            // cleared head.
            juce::AudioBuffer<float> view(m_scratch.getArrayOfWritePointers(), channels, silent, n - silent);
            input->getNextAudioBlock(juce::AudioSourceChannelInfo(&view, 0, n - silent));
        }
        for (int c = 0; c < block.buffer->getNumChannels(); ++c)
        {
            const float* in = m_scratch.getReadPointer(c);
            float* out = block.buffer->getWritePointer(c, block.startSample);
            for (int j = 0; j < n; ++j)
                out[j] = in[n - 1 - j];
        }
    }
    else
    {
        if (m_bSeekPending)
            input->setNextReadPosition(pos);
        input->getNextAudioBlock(block);
    }
    m_iNextReadPosition = pos + n;
    // A reverse block leaves the input somewhere other than pos + n, so the next forward block
    // must seek. A forward block has already advanced the input by n itself.
    m_bSeekPending = reverse;
}

void PositionableReverser::setNextReadPosition(juce::int64 position)
{
    jassert(isValidSampleCount(position));
    if (!isValidSampleCount(position))
        return;
    m_iNextReadPosition = (int)position;
    m_bSeekPending = true;
}

juce::int64 PositionableReverser::getTotalLength() const
{
    auto* input = getPositionableInput();
    return input != nullptr ? input->getTotalLength() : 0;
}

bool PositionableReverser::isLooping() const
{
    auto* input = getPositionableInput();
    return input != nullptr && input->isLooping();
}

void PositionableReverser::setLooping(bool shouldLoop)
{
    if (auto* input = getPositionableInput())
        input->setLooping(shouldLoop);
}
} // namespace kxoControllableAudio
