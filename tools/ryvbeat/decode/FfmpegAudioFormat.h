#pragma once
#include <memory>
#include <string>

#include <juce_audio_formats/juce_audio_formats.h>

namespace ryvdecode
{
/** The formats FFmpeg's libraries decode for us (MP3, AAC/M4A, Opus, WMA and more), as a JUCE
    audio format for a juce::AudioFormatManager. Register it after the checked WAV, AIFF, FLAC
    and Ogg Vorbis readers: it recognises files by content and refuses those formats. Reads only. */
class FfmpegAudioFormat : public juce::AudioFormat
{
public:
    FfmpegAudioFormat();

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor(juce::InputStream* sourceStream,
                                             bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;
};

/** Opens @p file with FFmpeg. Null with @p why empty when it is no format FFmpeg reads for us;
    null with the sentence to show when it is one but its audio cannot be decoded. */
std::unique_ptr<juce::AudioFormatReader> openWithFfmpeg(const juce::File& file, std::string& why);

/** File name extensions of audio files read through FFmpeg (".mp3", ".m4a", ...), which
    --recursive collects; video files (.mkv, .avi) are read when named, not collected. */
const juce::StringArray& ffmpegFileExtensions();
} // namespace ryvdecode
