/*
 * Changes playback speed by running the chained input through a JUCE ResamplingAudioSource that
 * gets the ratio parameter at every block. When the ratio is close enough to 1, or no resampler
 * exists, it pulls the input directly instead. The resampler is rebuilt on the message thread
 * whenever the chain gives this stage a different input, keeping the last ratio, and it is swapped
 * under the lock that each block takes.
 */
#include "ControllableAudio/sources/Resampler.h"

namespace kxoControllableAudio
{
namespace
{
constexpr double kBypassTolerance = 0.0001;
constexpr int kResamplerChannels = 2;
} // namespace

Resampler::Resampler() : m_ratio(kxoControllableAPI::ParameterType::FLOAT->createParameter("resamplingRatio"))
{
    m_ratio.description = "Input samples consumed per output sample.";
    m_ratio.defaultValue = 1.0;
    m_ratio.minValue = 0.03125;
    m_ratio.maxValue = 32.0;
    for (double choice : {0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1.0, 1.5, 2.0, 3.0, 4.0})
        m_ratio.choices.addChoiceValue(choice);
    addParameter(m_ratio.getParameterDef(), false);

    // The same ratio on a log-32 scale: value, range and default forward to
    // "resamplingRatio" through the modifier.
    m_pLinear = m_ratio.getParameter()->createView("resamplingLinear",
                                                   kxoControllableAPI::ParameterType::FLOAT.get());
    if (auto* linear = dynamic_cast<kxoControllableAPI::ParameterDef*>(m_pLinear.get()))
    {
        linear->setModifier(new kxoControllableLib::LogarithmicValueModifier(32.0, 1.0, 1.0));
        linear->setDescription("The resampling ratio on a logarithmic scale from -1 to +1.");
        addParameter(linear, true);
    }
}

Resampler::~Resampler()
{
    // Taken so that a block running on the audio thread finishes before the resampler is
    // destroyed.
    const juce::ScopedLock lock(m_lock);
    m_pResampler.reset();
}

void Resampler::onInputChanged(AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider* newInput)
{
    const double ratio = m_pResampler != nullptr ? m_pResampler->getResamplingRatio() : 1.0;
    std::unique_ptr<juce::ResamplingAudioSource> previous;
    if (newInput == nullptr)
    {
        const juce::ScopedLock lock(m_lock);
        previous = std::move(m_pResampler);
        m_pResampledInput = nullptr;
    }
    else if (auto* inputSource = newInput->getAudioSource(); inputSource != m_pResampledInput)
    {
        // The new resampler does not own its input, and it is prepared before it is published, so
        // a block never sees it unprepared. The replaced resampler, held in previous, is destroyed
        // when the function returns, after the lock has been released.
        auto resampler =
            std::make_unique<juce::ResamplingAudioSource>(inputSource, false, kResamplerChannels);
        resampler->setResamplingRatio(ratio);
        resampler->prepareToPlay(8192, 44100.0);
        const juce::ScopedLock lock(m_lock);
        previous = std::move(m_pResampler);
        m_pResampler = std::move(resampler);
        m_pResampledInput = inputSource;
    }
}

void Resampler::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    const juce::ScopedLock lock(m_lock);
    if (m_pResampler != nullptr)
        m_pResampler->prepareToPlay(samplesPerBlockExpected, sampleRate);
}

void Resampler::releaseResources()
{
    const juce::ScopedLock lock(m_lock);
    if (m_pResampler != nullptr)
        m_pResampler->releaseResources();
}

void Resampler::getNextAudioBlock(const juce::AudioSourceChannelInfo& block)
{
    const juce::ScopedLock lock(m_lock);
    const double ratio = m_ratio.loadRaw();
    if (m_pResampler != nullptr)
        m_pResampler->setResamplingRatio(ratio);
    // Example: ratio 1.00005 passes straight through, while 1.0002 goes through the resampler. The
    // ratio is stored on the resampler even while bypassing, so it is current when resampling
    // resumes.
    if (std::abs(ratio - 1.0) < kBypassTolerance || m_pResampler == nullptr)
        pullChainedInput(block);
    else
        m_pResampler->getNextAudioBlock(block);
}
} // namespace kxoControllableAudio
