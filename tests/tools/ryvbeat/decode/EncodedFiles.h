#pragma once
// Compressed test files made on the spot by Debian's encoders (lame, ffmpeg) from a WAV file the
// test wrote, so that nothing but the encoder stands between the two.
#include <cstdlib>
#include <string>

#include <juce_audio_formats/juce_audio_formats.h>

namespace ryvtest
{
/** Writes @p buffer as a 16-bit WAV file, the input every encoder reads. */
inline bool writeWav16(const juce::File& file, const juce::AudioBuffer<float>& buffer, double dRate)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), dRate, static_cast<unsigned>(buffer.getNumChannels()), 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

/** Runs @p command (the encoder) quietly; true when it succeeded and wrote @p output. */
inline bool encode(const std::string& command, const juce::File& output)
{
    output.deleteFile();
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0 && output.getSize() > 0;
}

inline std::string quoted(const juce::File& file)
{
    return "'" + file.getFullPathName().toStdString() + "'";
}

/** An encoder command line from @p wav to @p out: "mp3" (lame), "m4a" (FFmpeg's AAC) or "opus"
    (libopus in Ogg). FFmpeg reads six WAV channels as 5.1. */
inline std::string encoderCommand(const std::string& kind, const juce::File& wav, const juce::File& out)
{
    if (kind == "mp3")
        return "lame --quiet -b 192 " + quoted(wav) + " " + quoted(out);
    const std::string ffmpeg = "ffmpeg -nostdin -v error -y -i " + quoted(wav) + " ";
    if (kind == "m4a")
        return ffmpeg + "-c:a aac -b:a 192k " + quoted(out);
    return ffmpeg + "-c:a libopus -b:a 160k " + quoted(out);
}
} // namespace ryvtest
