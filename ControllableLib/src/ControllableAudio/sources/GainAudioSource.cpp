/*
 * Scales each block in place by the "gain" parameter, moving linearly to every new target with
 * nextRampStep so that a ramp can span several blocks, and optionally watches the scaled block for
 * peaks above 1.0. The constructor registers the linear gain, a decibel view of it, the ramp
 * length and the clip parameters, and getNextAudioBlock reads them raw each block. m_dCurrentGain,
 * m_dTargetGain and m_iRampSamplesLeft carry a ramp from one block to the next. onEndCrossfadeOut
 * asks the next block to drop any ramp and jump straight to its target.
 */
#include "ControllableAudio/sources/GainAudioSource.h"

#include "ControllableAudio/sources/GainRamp.h"
#include "ControllableLib/convert/ValueConverters.h"

namespace kxoControllableAudio
{

GainAudioSource::GainAudioSource()
    : m_gain(kxoControllableAPI::ParameterType::FLOAT->createParameter("gain")),
      m_gainRamp(kxoControllableAPI::ParameterType::INT->createParameter("gainRamp")),
      m_detectClipping(kxoControllableAPI::ParameterType::BOOL->createParameter("detectClipping")),
      m_clipping(kxoControllableAPI::ParameterType::BOOL->createParameter("clipping")),
      m_clipReleaseSamples(kxoControllableAPI::ParameterType::INT->createParameter("clipReleaseSamples"))
{
    m_gain.description = "The linear gain.";
    m_gain.defaultValue = 1.0;
    m_gain.minValue = 0.0;
    m_gain.maxValue = 2.0;
    addParameter(m_gain.getParameterDef(), false);

    // A decibel view of "gain"; its range is given in decibels and reaches the
    // linear parameter through the modifier.
    m_pGainDb = m_gain.getParameter()->createView("gainDb", kxoControllableAPI::ParameterType::FLOAT.get());
    {
        auto* gainDb = dynamic_cast<kxoControllableAPI::ParameterDef*>(m_pGainDb.get());
        jassert(gainDb != nullptr);
        gainDb->setModifier(new kxoControllableLib::LogarithmicValueModifier(10.0, 20.0, 1.0));
        gainDb->setConverter(new GainDbValueConverter());
        gainDb->setDescription("The gain in decibels.");
        gainDb->getMinValue()->setFloat(-80.0);
        gainDb->getMaxValue()->setFloat(6.0);
        addParameter(gainDb, true);
    }

    m_gainRamp.description = "The length in samples of the ramp to a new gain.";
    m_gainRamp.defaultValue = 50;
    m_gainRamp.minValue = 0;
    m_gainRamp.maxValue = 7000;
    addParameter(m_gainRamp.getParameterDef(), true);

    m_detectClipping.description = "Whether the output is watched for clipping.";
    m_detectClipping.defaultValue = false;
    addParameter(m_detectClipping.getParameterDef(), true);

    m_clipping.description = "True while clipping is indicated.";
    m_clipping.defaultValue = false;
    addParameter(m_clipping.getParameterDef(), true);
    // Binds the shortcut to the "clipping" value so the audio thread can set it without going
    // through the parameter.
    m_clippingFlag.updateTarget(m_clipping.getParameter()->getValue());

    m_clipReleaseSamples.description = "The samples the clipping indication is held.";
    m_clipReleaseSamples.defaultValue = 44100;
    m_clipReleaseSamples.minValue = 0;
    m_clipReleaseSamples.maxValue = 2646000;
    addParameter(m_clipReleaseSamples.getParameterDef(), true);
}

kxoControllableAPI::ParameterPtr GainAudioSource::getGain() const
{
    return m_gain.getParameter();
}

void GainAudioSource::onEndCrossfadeOut()
{
    // m_bRampReset also cancels a ramp that the next block would start for a target changed
    // meanwhile, so after a crossfade-out the gain lands on its target at once.
    m_iRampSamplesLeft = 0;
    m_bRampReset = true;
}

void GainAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& block)
{
    auto& buffer = *block.buffer;
    const double target = m_gain.loadRaw();
    // A changed target restarts a full ramp of "gainRamp" samples from the gain reached so far,
    // whatever was left of the old ramp.
    if (target != m_dTargetGain)
    {
        m_iRampSamplesLeft = m_gainRamp.loadRaw();
        m_dTargetGain = target;
    }
    if (m_bRampReset)
    {
        m_iRampSamplesLeft = 0;
        m_bRampReset = false;
    }

    int start = block.startSample;
    int remaining = block.numSamples;
    double gain = target;
    // During a crossfade-out the ramp is frozen: no step is taken, m_dCurrentGain and the samples
    // left stay as they are, and the whole block gets the target gain flat.
    if (m_iRampSamplesLeft > 0 && !isInCrossfadeOut())
    {
        // Example: current 1.0, target 0.5, 50 samples left, block 32 gives 32 ramp samples ending
        // at 1.0 - 0.5 * 32 / 50 = 0.68. The next block then ramps 18 samples to 0.5 and leaves 14
        // for the flat gain below.
        const auto step = nextRampStep(m_dCurrentGain, target, m_iRampSamplesLeft, remaining);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.applyGainRamp(c, start, step.numSamples, (float)m_dCurrentGain, (float)step.endGain);
        m_dCurrentGain = step.endGain;
        m_iRampSamplesLeft -= step.numSamples;
        start += step.numSamples;
        remaining -= step.numSamples;
        gain = step.endGain;
    }
    else if (m_iRampSamplesLeft <= 0)
    {
        m_dCurrentGain = target;
    }
    // The part of the block after the ramp, or the whole block when there is none, gets the gain
    // the ramp ended on.
    if (remaining > 0)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.applyGain(c, start, remaining, (float)gain);

    // The clip watch sees the block after scaling and is skipped during a crossfade-out.
    if (!isInCrossfadeOut() && m_detectClipping.loadRaw())
        detectClippingInActiveBufferRegion(block);
}

void GainAudioSource::detectClippingInActiveBufferRegion(const juce::AudioSourceChannelInfo& block)
{
    float peak = 0.0f;
    for (int c = 0; c < block.buffer->getNumChannels(); ++c)
        peak = juce::jmax(peak, block.buffer->getMagnitude(c, block.startSample, block.numSamples));

    // Only a rising edge sets the flag and starts the hold. A peak above 1.0 while the flag is
    // already on does not extend the hold.
    if (peak > 1.0f && !m_clipping.loadRaw())
    {
        m_clippingFlag.set(true, false);
        m_iClipHoldLeft = m_clipReleaseSamples.loadRaw();
        m_clipping.getParameter()->informChangeListeners(false, false);
    }
    else if (m_iClipHoldLeft >= 1)
    {
        // The hold counts down in whole blocks, so release falls on a block boundary: 44100
        // samples in 512-sample blocks clear after 87 blocks (87 * 512 = 44544).
        m_iClipHoldLeft -= block.numSamples;
        if (m_iClipHoldLeft <= 0)
        {
            m_clippingFlag.set(false, false);
            m_iClipHoldLeft = 0;
            m_clipping.getParameter()->informChangeListeners(false, false);
        }
    }
}

} // namespace kxoControllableAudio
