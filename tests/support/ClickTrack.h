#pragma once
// Test audio made on the fly: click tracks at a given tempo, and WAV/AIFF files
// of them for the tests that read through the file source.
#include <cmath>
#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

namespace ryvtest
{
/** A click track: 5 ms decaying noise bursts on every beat, louder on the first
    of every four, over a quiet 55 Hz hum. Deterministic (fixed seed). */
inline juce::AudioBuffer<float> makeClickTrack(double dSampleRate, double dBpm, double dSeconds,
                                               int iChannels = 2)
{
    const int iLength = static_cast<int>(std::lround(dSampleRate * dSeconds));
    juce::AudioBuffer<float> buffer(iChannels, iLength);
    buffer.clear();
    juce::Random random(42);
    const double dBeat = 60.0 / dBpm * dSampleRate;
    const int iBurst = static_cast<int>(0.005 * dSampleRate);
    for (int b = 0;; ++b)
    {
        const int iStart = static_cast<int>(std::lround(b * dBeat));
        if (iStart >= iLength)
            break;
        const float fLevel = (b % 4 == 0) ? 0.9f : 0.5f;
        for (int i = 0; i < iBurst * 8 && iStart + i < iLength; ++i)
        {
            const float fEnv = std::exp(-static_cast<float>(i) / static_cast<float>(iBurst));
            const float s = fLevel * fEnv * (random.nextFloat() * 2.0f - 1.0f);
            for (int c = 0; c < iChannels; ++c)
                buffer.addSample(c, iStart + i, s);
        }
    }
    for (int c = 0; c < iChannels; ++c)
        for (int i = 0; i < iLength; ++i)
            buffer.addSample(c, i,
                             0.02f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi *
                                                                 55.0 * i / dSampleRate)));
    return buffer;
}

/** Writes @p buffer as a 24-bit WAV file (or AIFF when the name ends in .aif or
    .aiff, any case). Returns false when the file could not be written. */
inline bool writeAudioFile(const juce::File& file, const juce::AudioBuffer<float>& buffer, double dSampleRate)
{
    file.deleteFile();
    const bool bAiff =
        file.getFileExtension().equalsIgnoreCase(".aif") || file.getFileExtension().equalsIgnoreCase(".aiff");
    std::unique_ptr<juce::AudioFormat> format;
    if (bAiff)
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(
        stream.get(), dSampleRate, static_cast<unsigned int>(buffer.getNumChannels()), 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}
} // namespace ryvtest
