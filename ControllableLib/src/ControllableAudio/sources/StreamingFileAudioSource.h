#pragma once
// The root stage that streams an audio file from disk.
#include <juce_audio_formats/juce_audio_formats.h>

#include "ControllableAudio/core/AudioSourceChain.h"
#include "ControllableAudio/sources/PositionableAudioProxy.h"

namespace kxoControllableAudio
{
/** Streams the file named by "audioFileName" (WAV, AIFF, FLAC, Ogg Vorbis).
    Setting the name opens the file on the thread that sets it: a relative name
    is taken against the current working directory; an unreadable file, or one
    of 2^31 - 1 samples or more, clears the name again and leaves the source with
    0 channels (getLastError says why); a name of no existing file gives silence.
    "nextReadPosition" always holds the next sample to be read and seeks when
    written; "nextReadSeconds" is the same position in seconds; "totalLength" is
    the file's length in samples.

    Threads: open on the message thread; blocks on the audio or worker thread.
    The reader is swapped under the proxy's switch lock, held for a whole block. */
class StreamingFileAudioSource : public kxoControllableLib::BasicControllable,
                                 public PositionableAudioSourceProvider,
                                 public kxoControllableAPI::ParameterChangeListener,
                                 public kxoControllableLib::SampleRateProvider
{
public:
    StreamingFileAudioSource();
    ~StreamingFileAudioSource() override;

    juce::PositionableAudioSource* getPositionableAudioSource() override { return &m_proxy; }
    bool isControllable() override { return true; }
    kxoControllableAPI::Controllable* getControllable() override { return this; }
    void addedToChain(AudioSourceChain* chain, AudioSourceProvider* input) override;
    void removedAsRoot(AudioSourceChain* chain) override;

    double getSampleRate() const override { return m_dSampleRate; }
    int getNumChannels() const noexcept { return m_iNumChannels; }
    kxoControllableAPI::ParameterPtr getFileName() const;
    kxoControllableAPI::ParameterPtr getNextReadPosition() const;
    kxoControllableAPI::ParameterPtr getTotalLength() const;
    /** Why the last open failed (empty after a successful open). */
    juce::String getLastError() const { return m_lastError; }

    void changeListenerCallback(kxoControllableAPI::ParameterPtr parameter) override;

    /** A reader source for @p file, or null when no registered format reads it;
        @p sampleRate receives the file's rate. */
    static juce::AudioFormatReaderSource* createReaderSource(const juce::File& file, double& sampleRate);

private:
    void openNamedFile();
    void closeFile(bool forgetFormat);

    std::unique_ptr<juce::AudioFormatReaderSource> m_pReaderSource;
    PositionableAudioProxy<juce::AudioFormatReaderSource> m_proxy{m_pReaderSource};
    kxoControllableHandle::StringParamDefHandle m_fileName;
    kxoControllableHandle::IntParamDefHandle m_nextReadPosition;
    kxoControllableHandle::FloatParamDefHandle m_nextReadSeconds;
    kxoControllableHandle::IntParamDefHandle m_totalLength;
    kxoControllableLib::IntShortcutValue m_rawTotalLength;
    double m_dSampleRate = 44100.0;
    int m_iNumChannels = 0;
    AudioSourceChain* m_pChain = nullptr; // back link
    juce::String m_lastError;
};

using StreamingFileAudioSourcePtr = juce::ReferenceCountedObjectPtr<StreamingFileAudioSource>;
} // namespace kxoControllableAudio
