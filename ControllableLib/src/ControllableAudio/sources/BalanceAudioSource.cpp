/*
 * Attenuates one side of each block by a gain derived from the balance parameter. When the gain
 * changes, it moves towards the new gain over a ramp computed by nextRampStep.
 */
#include "ControllableAudio/sources/BalanceAudioSource.h"

#include "ControllableAudio/sources/GainRamp.h"

namespace kxoControllableAudio
{
BalanceAudioSource::BalanceAudioSource()
    : m_balance(kxoControllableAPI::ParameterType::FLOAT->createParameter("balance")),
      m_balanceRamp(kxoControllableAPI::ParameterType::INT->createParameter("balanceRamp"))
{
    m_balance.description = "-1 full left, 0 centre, +1 full right.";
    m_balance.defaultValue = 0.0;
    m_balance.minValue = -1.0;
    m_balance.maxValue = 1.0;
    addParameter(m_balance.getParameterDef(), false);

    m_balanceRamp.description = "The length in samples of the ramp to a new balance.";
    m_balanceRamp.minValue = 0;
    m_balanceRamp.maxValue = 1000;
    m_balanceRamp.value = 50;
    addParameter(m_balanceRamp.getParameterDef(), false);
}

void BalanceAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& block)
{
    const double balance = m_balance.loadRaw();
    // For example, balance 0.3 gives left 0.7 and right 1.0, so the gain is 0.7 and it is applied
    // to the left channel and to channels 2 and up.
    const double leftGain = balance > 0.0 ? 1.0 - balance : 1.0;
    const double rightGain = balance < 0.0 ? 1.0 + balance : 1.0;
    const double gain = juce::jmin(leftGain, rightGain);
    // A new target restarts the ramp with the current balanceRamp length, starting from the gain
    // already reached, so a change during a ramp continues smoothly.
    if (gain != m_dTargetGain)
    {
        m_iRampSamplesLeft = m_balanceRamp.loadRaw();
        m_dTargetGain = gain;
    }

    // With no ramp left, the whole block uses the target gain directly.
    RampStep step{0, gain};
    if (m_iRampSamplesLeft > 0)
        step = nextRampStep(m_dCurrentGain, gain, m_iRampSamplesLeft, block.numSamples);

    auto& buffer = *block.buffer;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        // The side at full gain is left untouched. At centre both sides skip, and channels from 2
        // on get a gain of 1.0.
        if ((c == 0 && leftGain == 1.0) || (c == 1 && rightGain == 1.0))
            continue;
        if (step.numSamples > 0)
            buffer.applyGainRamp(c, block.startSample, step.numSamples, (float)m_dCurrentGain,
                                 (float)step.endGain);
        buffer.applyGain(c, block.startSample + step.numSamples, block.numSamples - step.numSamples,
                         (float)step.endGain);
    }
    m_dCurrentGain = step.endGain;
    m_iRampSamplesLeft -= step.numSamples;
}

} // namespace kxoControllableAudio
