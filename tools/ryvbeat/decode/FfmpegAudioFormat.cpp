/*
 * Presents FFmpeg decoding to JUCE: the format object advertises a fixed list of extensions and
 * passes each stream to FfmpegAudioReader::open, while openWithFfmpeg opens a file directly and
 * keeps the reason for a failure.
 */
#include "FfmpegAudioFormat.h"

#include "FfmpegAudioReader.h"

namespace ryvdecode
{
const juce::StringArray& ffmpegFileExtensions()
{
    static const juce::StringArray extensions{".mp3", ".mp2", ".m4a", ".m4b", ".mp4",  ".aac", ".opus",
                                              ".oga", ".wma", ".asf", ".mka", ".webm", ".ac3", ".wv",
                                              ".ape", ".mpc", ".tta", ".caf", ".amr",  ".au"};
    return extensions;
}

FfmpegAudioFormat::FfmpegAudioFormat() : juce::AudioFormat("FFmpeg audio", ffmpegFileExtensions()) {}

juce::AudioFormatReader* FfmpegAudioFormat::createReaderFor(juce::InputStream* sourceStream,
                                                            bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;
    std::string why;
    auto reader = FfmpegAudioReader::open(sourceStream, deleteStreamIfOpeningFails, why);
    // The reason is dropped, since this interface returns only a reader or null.
    return reader.release();
}

std::unique_ptr<juce::AudioFormatReader> openWithFfmpeg(const juce::File& file, std::string& why)
{
    why.clear();
    auto stream = std::make_unique<juce::FileInputStream>(file);
    if (stream->failedToOpen())
    {
        why = "Cannot open the file for reading.";
        return nullptr;
    }
    // Passing true makes open delete the stream if opening fails.
    return FfmpegAudioReader::open(stream.release(), true, why);
}
} // namespace ryvdecode
