/*
 * Opens the file named by the name parameter whenever that parameter changes and publishes a
 * reader source for it to the positionable proxy, which handles seeking and the position
 * parameter. A new reader is built and prepared outside the switch lock and swapped in under it,
 * and the old reader is destroyed after the lock is released, so blocks wait only for the swap.
 * After each open or close, the chain, if any, is told that its input changed, and totalLength
 * listeners are notified.
 */
#include "ControllableAudio/sources/StreamingFileAudioSource.h"

#include "ControllableAudio/sources/CheckedFlacAudioFormat.h"
#include "ControllableAudio/sources/PcmFileExtent.h"

namespace kxoControllableAudio
{
namespace
{
constexpr int kReaderBlockSize = 8192;

juce::File resolveFileName(const juce::String& name)
{
    // An empty name gives a default File, which openNamedFile treats as no existing file and so
    // closes.
    if (name.isEmpty())
        return {};
    if (juce::File::isAbsolutePath(name))
        return juce::File(name);
    return juce::File::getCurrentWorkingDirectory().getChildFile(name);
}
} // namespace

StreamingFileAudioSource::StreamingFileAudioSource()
    : m_fileName(kxoControllableAPI::ParameterType::STRING->createParameter("audioFileName")),
      m_nextReadPosition(kxoControllableAPI::ParameterType::INT->createParameter("nextReadPosition")),
      m_nextReadSeconds(kxoControllableAPI::ParameterType::FLOAT->createParameter("nextReadSeconds")),
      m_totalLength(kxoControllableAPI::ParameterType::INT->createParameter("totalLength"))
{
    // The proxy's position shortcut follows this parameter's value, so seeks written to the
    // parameter and positions written back by blocks share one value.
    m_proxy.connect(m_nextReadPosition.getParameter());

    m_fileName.description = "The audio file to play.";
    m_fileName.getParameter()->addChangeListener(this, true);
    addParameter(m_fileName.getParameterDef(), false);

    m_totalLength.description = "The length of the open file in samples.";
    m_totalLength.minValue = 0;
    addParameter(m_totalLength.getParameterDef(), true);
    // Length writes go through this shortcut to totalLength, and openNamedFile informs
    // totalLength's listeners itself at its end.
    m_rawTotalLength.updateTarget(m_totalLength.getParameter()->getValue());

    m_nextReadPosition.description = "The sample position of the next block.";
    m_nextReadPosition.minValue = 0;
    m_nextReadPosition.maxValue = m_totalLength.value;
    addParameter(m_nextReadPosition.getParameterDef(), true);

    m_nextReadSeconds.description = "The position of the next block in seconds.";
    m_nextReadSeconds.value = m_nextReadPosition.value;
    m_nextReadSeconds.minValue = m_nextReadPosition.minValue;
    m_nextReadSeconds.maxValue = m_nextReadPosition.maxValue;
    // The seconds parameter takes the position's value and range and converts samples to seconds
    // through a modifier that reads this source's sample rate.
    m_nextReadSeconds.getParameterDef()->setModifier(new kxoControllableLib::SamplesToSecondsModifier(this));
    m_nextReadSeconds.getParameterDef()->setConverter(new kxoControllableLib::SecondsToTimeStringConverter());
    addParameter(m_nextReadSeconds.getParameterDef(), true);
}

StreamingFileAudioSource::~StreamingFileAudioSource()
{
    // The listener is removed first, so no open can start during teardown. The reader is then
    // dropped under the switch lock, so a block in progress completes before it goes.
    m_fileName.getParameter()->removeChangeListener(this, true);
    const juce::ScopedLock lock(m_proxy.getSwitchLock());
    m_pReaderSource.reset();
}

void StreamingFileAudioSource::addedToChain(AudioSourceChain* chain, AudioSourceProvider*)
{
    m_pChain = chain;
}

void StreamingFileAudioSource::removedAsRoot(AudioSourceChain* chain)
{
    // A source may outlive its chain; opening a file must not reach a dead chain.
    if (m_pChain == chain)
        m_pChain = nullptr;
}

kxoControllableAPI::ParameterPtr StreamingFileAudioSource::getFileName() const
{
    return m_fileName.getParameter();
}

kxoControllableAPI::ParameterPtr StreamingFileAudioSource::getNextReadPosition() const
{
    return m_nextReadPosition.getParameter();
}

kxoControllableAPI::ParameterPtr StreamingFileAudioSource::getTotalLength() const
{
    return m_totalLength.getParameter();
}

void StreamingFileAudioSource::changeListenerCallback(kxoControllableAPI::ParameterPtr parameter)
{
    if (parameter.get() == m_fileName.getParameter())
        openNamedFile();
}

juce::AudioFormatReaderSource* StreamingFileAudioSource::createReaderSource(const juce::File& file,
                                                                            double& sampleRate)
{
    juce::AudioFormatManager formats;
    registerAudioFileFormats(formats, false);
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr || !readerCanDecodeFrames(*reader))
        return nullptr;
    limitReaderToFileContent(*reader, file);
    sampleRate = reader->sampleRate;
    // The reader source owns the reader, and the caller owns the returned source.
    return new juce::AudioFormatReaderSource(reader.release(), true);
}

void StreamingFileAudioSource::closeFile(bool forgetFormat)
{
    {
        const juce::ScopedLock lock(m_proxy.getSwitchLock());
        m_pReaderSource.reset();
    }
    // With forgetFormat false, the rate and channel count of the last file are kept.
    if (forgetFormat)
    {
        m_dSampleRate = 0.0;
        m_iNumChannels = 0;
    }
}

void StreamingFileAudioSource::openNamedFile()
{
    const auto name = m_fileName.getValue();
    const auto file = resolveFileName(name);
    if (file.existsAsFile())
    {
        double sampleRate = 0.0;
        std::unique_ptr<juce::AudioFormatReaderSource> readerSource(createReaderSource(file, sampleRate));
        if (readerSource == nullptr || !isValidSampleCount(readerSource->getTotalLength()))
        {
            m_lastError = readerSource == nullptr
                              ? "Cannot read audio file: " + file.getFullPathName()
                              : "Audio file is too long (" + juce::String(readerSource->getTotalLength()) +
                                    " samples; at most " + juce::String(kSampleCountLimit - 1) +
                                    " are supported): " + file.getFullPathName();
            readerSource.reset();
            closeFile(true);
            // The listener re-enters this method with an empty name, which closes again and
            // informs the chain. That path does not clear m_lastError, so the message survives.
            m_fileName.setValue(juce::String()); // re-enters with an empty name
            return;
        }
        m_lastError.clear();
        m_dSampleRate = sampleRate;
        m_iNumChannels = (int)readerSource->getAudioFormatReader()->numChannels;
        m_rawTotalLength.set((int)readerSource->getTotalLength(), false);
        readerSource->prepareToPlay(kReaderBlockSize, sampleRate);
        {
            const juce::ScopedLock lock(m_proxy.getSwitchLock());
            if (m_pReaderSource != nullptr)
                m_pReaderSource->releaseResources();
            // The position is not rewound here: on the next block the proxy seeks the new reader
            // to the current position.
            std::swap(m_pReaderSource, readerSource);
        }
        readerSource.reset(); // the previous reader, outside the lock
    }
    else
    {
        closeFile(false);
    }

    if (m_pChain != nullptr)
        m_pChain->informThatInputChanged(this);
    m_totalLength.getParameter()->informChangeListeners(false, false);
}
} // namespace kxoControllableAudio
