/*
 * Keeps a whole sample buffer in memory and plays it as a positionable source, with position,
 * length and looping exposed as parameters. getNextAudioBlock, replaceSampleData and writeToFile
 * share m_lock, so a buffer is never swapped while a block is read from it. The audio thread
 * writes the new position through the m_position shortcut and then notifies listeners.
 * readFromFile decodes through the registered formats, bounds the header's length by what the file
 * can hold, and hands the new buffer to replaceSampleData. MemoryFileAudioSource reloads whenever
 * its "fileName" parameter changes and clears the name when a load fails.
 */
#include "ControllableAudio/sources/MemoryAudioSource.h"

#include "ControllableAudio/sources/CheckedFlacAudioFormat.h"
#include "ControllableAudio/sources/PcmFileExtent.h"

#include "ControllableAudio/core/SampleLimits.h"

namespace kxoControllableAudio
{
MemoryAudioSource::MemoryAudioSource()
    : m_nextReadPosition(kxoControllableAPI::ParameterType::INT->createParameter("nextReadPosition")),
      m_totalLength(kxoControllableAPI::ParameterType::INT->createParameter("totalLength")),
      m_looping(kxoControllableAPI::ParameterType::BOOL->createParameter("sourceLooping"))
{
    m_totalLength.description = "The buffer length in samples.";
    m_totalLength.defaultValue = 0;
    m_nextReadPosition.description = "The next sample to play.";
    m_nextReadPosition.defaultValue = 0;
    m_nextReadPosition.minValue = 0;
    m_nextReadPosition.maxValue = m_totalLength.value;
    m_looping.description = "Whether playback wraps at the end.";
    m_looping.defaultValue = true;
    addParameter(m_nextReadPosition.getParameterDef(), true);
    addParameter(m_totalLength.getParameterDef(), true);
    addParameter(m_looping.getParameterDef(), true);
    // Binds the shortcut to the "nextReadPosition" value so the audio thread can write the
    // position raw.
    m_position.updateTarget(m_nextReadPosition.getParameter()->getValue());
}

MemoryAudioSource::~MemoryAudioSource()
{
    delete m_pBuffer;
}

void MemoryAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& block)
{
    const juce::ScopedLock lock(m_lock);
    // The channel check also keeps the "c % bufferChannels" below from dividing by zero.
    if (m_pBuffer == nullptr || m_pBuffer->getNumChannels() == 0)
    {
        block.clearActiveBufferRegion();
        return;
    }
    int position = m_nextReadPosition.loadRaw();
    const bool looping = m_looping.loadRaw();
    const int length = m_pBuffer->getNumSamples();
    const int bufferChannels = m_pBuffer->getNumChannels();
    auto& out = *block.buffer;
    int start = block.startSample;
    int remaining = block.numSamples;
    while (remaining > 0)
    {
        int pos = position;
        // Wrapping maps any position into the buffer: with length 100, -30 becomes 70 and 250
        // becomes 50.
        if (looping && length > 0)
            pos = ((pos % length) + length) % length;
        // Before the start (a negative position) plays silence as after the end does.
        const int n = pos >= 0 ? juce::jmin(juce::jmax(0, length - pos), remaining) : 0;
        if (n > 0)
            for (int c = 0; c < out.getNumChannels(); ++c)
                out.copyFrom(c, start, *m_pBuffer, c % bufferChannels, pos, n);
        start += n;
        remaining -= n;
        pos += n;
        position = pos;
        // When looping, pos has reached the end (100 in the example), so the next pass wraps it to
        // 0 and copies the other 22 samples.
        if (looping && length > 0)
            continue;
        if (remaining > 0)
        {
            // A negative position first gets silence only up to sample 0, and the next pass copies
            // real samples. From pos -10 with 32 remaining, 10 samples are cleared and then
            // copying starts at 0. Past the end, the rest of the block is cleared.
            const int silent = pos < 0 ? juce::jmin(-pos, remaining) : remaining;
            for (int c = 0; c < out.getNumChannels(); ++c)
                out.clear(c, start, silent);
            start += silent;
            remaining -= silent;
            position = pos + silent;
        }
    }
    // Without looping the stored position keeps growing past the end, so it tells how far playback
    // has gone.
    m_position.set(position, false);
    m_nextReadPosition.getParameter()->informChangeListeners(false, false);
}

void MemoryAudioSource::setNextReadPosition(juce::int64 position)
{
    // Positions below the buffer start are kept (clamped at -kSampleCountLimit) and play as
    // leading silence.
    jassert(position < kSampleCountLimit);
    if (position < kSampleCountLimit)
        m_position.set((int)juce::jmax<juce::int64>(-kSampleCountLimit, position), false);
}

juce::int64 MemoryAudioSource::getNextReadPosition() const
{
    return m_nextReadPosition.loadRaw();
}

juce::int64 MemoryAudioSource::getTotalLength() const
{
    return m_totalLength.loadRaw();
}

bool MemoryAudioSource::isLooping() const
{
    return m_looping.loadRaw();
}

void MemoryAudioSource::setLooping(bool shouldLoop)
{
    m_looping.setValue(shouldLoop);
}

void MemoryAudioSource::replaceSampleData(juce::AudioBuffer<float>* buffer, bool deleteOld)
{
    const juce::ScopedLock lock(m_lock);
    // The length and the rewind are set under the lock, so the audio thread never reads the new
    // buffer from an old position.
    m_totalLength.setValue(buffer != nullptr ? buffer->getNumSamples() : 0);
    m_nextReadPosition.setValue(0);
    // Without deleteOld the caller still owns the old buffer and must free it.
    if (deleteOld)
        delete m_pBuffer;
    m_pBuffer = buffer;
}

int MemoryAudioSource::readFromFile(const juce::File& file)
{
    juce::AudioFormatManager formats;
    registerAudioFileFormats(formats, true);
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    // readerCanDecodeFrames turns away WAV or AIFF bit depths that the readers cannot decode.
    if (reader == nullptr || !readerCanDecodeFrames(*reader))
        return kNoReader;
    if (reader->numChannels == 0)
        return kNoChannels;
    // A lying header must not make us allocate gigabytes for a small file.
    limitReaderToFileContent(*reader, file);
    // Checked after trimming, since a header's length can shrink to zero once it is bounded by the
    // file's real content.
    if (reader->lengthInSamples <= 0)
        return kEmptyFile;
    if (!isValidSampleCount(reader->lengthInSamples))
        return kTooLong;
    const int length = (int)reader->lengthInSamples;
    auto buffer = std::make_unique<juce::AudioBuffer<float>>((int)reader->numChannels, length);
    reader->read(buffer.get(), 0, length, 0, true, true);
    m_dSampleRate = reader->sampleRate;
    // The reader is closed before the swap. On every early return above, the previous buffer and
    // its sample rate stay in place.
    reader.reset();
    replaceSampleData(buffer.release(), true);
    return kReadOk;
}

int MemoryAudioSource::readFromFile(const juce::String& path)
{
    const juce::File file(path);
    jassert(file.existsAsFile());
    return readFromFile(file);
}

bool MemoryAudioSource::writeToFile(const juce::String& path)
{
    const juce::ScopedLock lock(m_lock);
    if (m_pBuffer == nullptr || m_pBuffer->getNumChannels() == 0)
        return false;
    const juce::File file(path);
    // The old file is removed first so that the new WAV is written from an empty file.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    constexpr int kChannels = 2;
    constexpr int kBitsPerSample = 16;
    const double rate = m_dSampleRate > 0.0 ? m_dSampleRate : 44100.0;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        juce::WavAudioFormat().createWriterFor(stream.get(), rate, kChannels, kBitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;
    // If writer creation fails, the unique_ptr still owns the stream and deletes it.
    stream.release(); // now owned by the writer
    const float* channels[kChannels];
    // A mono buffer is written to both channels through the modulo, and a buffer with more than
    // two channels writes only its first two.
    for (int c = 0; c < kChannels; ++c)
        channels[c] = m_pBuffer->getReadPointer(c % m_pBuffer->getNumChannels());
    return writer->writeFromFloatArrays(channels, kChannels, m_pBuffer->getNumSamples());
}

juce::AudioBuffer<float>* MemoryAudioSource::reverseBuffer(const juce::AudioBuffer<float>& buffer)
{
    // The caller owns the returned buffer, for example to pass it to replaceSampleData.
    auto* reversed = new juce::AudioBuffer<float>(buffer.getNumChannels(), buffer.getNumSamples());
    const int length = buffer.getNumSamples();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const float* in = buffer.getReadPointer(c);
        float* out = reversed->getWritePointer(c);
        for (int j = 0; j < length; ++j)
            out[j] = in[length - 1 - j];
    }
    return reversed;
}

void MemoryAudioSource::onBeginCrossfadeOut()
{
    // The position saved when the fade-out starts is restored when it ends, so the source resumes
    // from there.
    m_iSavedPosition = (int)getNextReadPosition();
}

void MemoryAudioSource::onEndCrossfadeOut()
{
    setNextReadPosition(m_iSavedPosition);
}

MemoryFileAudioSource::MemoryFileAudioSource()
    : m_fileName(kxoControllableAPI::ParameterType::STRING->createParameter("fileName")),
      m_loading(kxoControllableAPI::ParameterType::BOOL->createParameter("loading"))
{
    m_fileName.description = "The audio file to load into memory (an absolute path).";
    // Changes to "fileName" reach changeListenerCallback, which starts the load. The destructor
    // removes this listener again.
    m_fileName.getParameter()->addChangeListener(this, true);
    addParameter(m_fileName.getParameterDef(), false);
    m_loading.description = "Whether a file is being loaded.";
    addParameter(m_loading.getParameterDef(), true);
}

MemoryFileAudioSource::~MemoryFileAudioSource()
{
    m_fileName.getParameter()->removeChangeListener(this, true);
}

void MemoryFileAudioSource::changeListenerCallback(kxoControllableAPI::ParameterPtr parameter)
{
    if (parameter.get() == m_fileName.getParameter())
        loadNamedFile();
}

void MemoryFileAudioSource::loadNamedFile()
{
    const auto name = m_fileName.getValue();
    if (name.isEmpty())
        return; // the reset after a failed load
    m_loading.setValue(true);
    // A relative path fails. A name equal to the loaded one counts as loaded without reading the
    // file again.
    const bool loaded = juce::File::isAbsolutePath(name) &&
                        (name == m_loadedFileName || readFromFile(juce::File(name)) == kReadOk);
    if (!loaded)
    {
        // After a failed load the previous samples keep playing, because readFromFile keeps the
        // old buffer on failure.
        m_fileName.setValue(juce::String());
    }
    else if (name != m_loadedFileName)
    {
        m_loadedFileName = name;
        // The hook runs only when a different file replaced the samples.
        onSampleDataReplaced();
    }
    m_loading.setValue(false);
}
} // namespace kxoControllableAudio
