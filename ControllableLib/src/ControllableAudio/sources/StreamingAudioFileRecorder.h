#pragma once
// A chain stage that records what passes through it.
#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

#include "ControllableAudio/core/AudioSourceChain.h"

namespace kxoControllableAudio
{
/** Passes its input through unchanged and writes every block to the WAV file
    named by "outputFileName" (relative names against the current working
    directory; ".wav" appended unless the name ends in it, any case). Each
    preparation starts the file anew; releasing closes it.

    Threads: the file is written inside the block call, so this stage suits
    offline rendering and worker threads rather than a live audio device. */
class StreamingAudioFileRecorder : public ChainableAudioSourceProvider,
                                   public kxoControllableLib::BasicControllable,
                                   public juce::AudioSource
{
public:
    explicit StreamingAudioFileRecorder(int bitsPerSample = 16);
    ~StreamingAudioFileRecorder() override;

    juce::AudioSource* getAudioSource() override { return this; }
    bool isControllable() override { return true; }
    kxoControllableAPI::Controllable* getControllable() override { return this; }
    void onInputChanged(AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider*) override {}

    void setNumChannels(int numChannels) { m_iNumChannels = juce::jmax(1, numChannels); }
    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override;

    /** Opens the output file; false when the name is empty or no file could be
        opened. */
    bool openOutputFile(double sampleRate);
    /** The file a name is written to. */
    static juce::File resolveOutputFile(const juce::String& name);

private:
    kxoControllableHandle::StringParamDefHandle m_outputFileName;
    int m_iNumChannels = 2;
    const int m_iBitsPerSample;
    std::unique_ptr<juce::AudioFormatWriter> m_pWriter;
};
} // namespace kxoControllableAudio
