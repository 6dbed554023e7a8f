#pragma once
#include <juce_audio_formats/juce_audio_formats.h>

namespace kxoControllableAudio
{
/** FLAC files, read through libFLAC with every frame checked against the stream's header.

    JUCE's own FLAC reader takes its channel count from the last STREAMINFO block it sees and
    then reads that many channel pointers from whatever frame libFLAC hands over. A file whose
    frames carry fewer channels than its header (or that has a second, different STREAMINFO
    block) makes it read pointers libFLAC never set: a crash on a damaged file. This reader
    takes the first STREAMINFO only and stops at the first frame whose channels, bit depth or
    block size disagree with it; what follows reads as silence.

    Writing is JUCE's FLAC writer. */
class CheckedFlacAudioFormat : public juce::AudioFormat
{
public:
    CheckedFlacAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }
    juce::StringArray getQualityOptions() override;

    juce::AudioFormatReader* createReaderFor(juce::InputStream* sourceStream,
                                             bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                             unsigned int numberOfChannels, int bitsPerSample,
                                             const juce::StringPairArray& metadataValues,
                                             int qualityOptionIndex) override;
    using juce::AudioFormat::createWriterFor;

private:
    juce::FlacAudioFormat m_writerFormat;
};

/** Registers the readers of audio files we open: WAV (the default), AIFF, FLAC (checked, above)
    and Ogg Vorbis, plus MP3 when asked. */
void registerAudioFileFormats(juce::AudioFormatManager& formats, bool bWithMp3);
} // namespace kxoControllableAudio
