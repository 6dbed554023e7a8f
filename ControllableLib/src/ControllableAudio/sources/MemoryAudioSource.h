#pragma once
// A root source that plays a sample buffer held in memory.
#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

#include "ControllableAudio/core/ControllableFramework.h"
#include "ControllableAudio/sources/CrossfadeableSource.h"

namespace kxoControllableAudio
{
/** Plays its buffer from "nextReadPosition", wrapping at the end while
    "sourceLooping" is on and padding with silence otherwise. Output channel c
    plays buffer channel c modulo the buffer's channel count. Put it into a chain
    with setRootSource (source, owned).

    Threads: buffer replacement and block reading share one lock; loading from a
    file reads the whole file on the calling thread (not the audio thread). */
class MemoryAudioSource : public juce::PositionableAudioSource,
                          public kxoControllableLib::BasicControllable,
                          public CrossfadeableSource
{
public:
    /** Result codes of readFromFile. */
    enum ReadResult
    {
        kReadOk = 0,
        kNoReader = 1,
        kNoChannels = 2,
        kEmptyFile = 3,
        kTooLong = 4 ///< 2^31 - 1 samples or more
    };

    MemoryAudioSource();
    ~MemoryAudioSource() override;

    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override;
    /** Positions of 2^31 - 1 or more are refused (assertion, no change). */
    void setNextReadPosition(juce::int64 position) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    void setLooping(bool shouldLoop) override;

    /** Takes ownership of @p buffer (may be null) and rewinds; the old buffer is
        deleted when @p deleteOld is set, else the caller keeps it. */
    void replaceSampleData(juce::AudioBuffer<float>* buffer, bool deleteOld);
    /** Loads the whole file; returns a ReadResult and keeps the buffer on failure. */
    int readFromFile(const juce::File& file);
    int readFromFile(const juce::String& path);
    /** Writes the buffer as a 16-bit stereo WAV file at the buffer's sample rate
        (44100 Hz when unknown). Returns false when nothing could be written. */
    bool writeToFile(const juce::String& path);
    /** A new buffer with every channel played backwards. */
    static juce::AudioBuffer<float>* reverseBuffer(const juce::AudioBuffer<float>& buffer);

    double getSampleRate() const noexcept { return m_dSampleRate; }

    void onBeginCrossfadeOut() override;
    void onEndCrossfadeOut() override;

private:
    juce::CriticalSection m_lock;
    juce::AudioBuffer<float>* m_pBuffer = nullptr; // owned
    double m_dSampleRate = 0.0;
    int m_iSavedPosition = 0;
    kxoControllableHandle::IntParamDefHandle m_nextReadPosition;
    kxoControllableHandle::IntParamDefHandle m_totalLength;
    kxoControllableHandle::BoolParamDefHandle m_looping;
    kxoControllableLib::IntShortcutValue m_position; // raw access to "nextReadPosition"
};

/** A memory source that loads the file named by "fileName" (an absolute path);
    "loading" is true while a load runs. A failed load clears the name. */
class MemoryFileAudioSource : public MemoryAudioSource, public kxoControllableAPI::ParameterChangeListener
{
public:
    MemoryFileAudioSource();
    ~MemoryFileAudioSource() override;

    void changeListenerCallback(kxoControllableAPI::ParameterPtr parameter) override;
    /** Called after a new file replaced the samples. */
    virtual void onSampleDataReplaced() {}

private:
    void loadNamedFile();

    kxoControllableHandle::StringParamDefHandle m_fileName;
    kxoControllableHandle::BoolParamDefHandle m_loading;
    juce::String m_loadedFileName;
};
} // namespace kxoControllableAudio
