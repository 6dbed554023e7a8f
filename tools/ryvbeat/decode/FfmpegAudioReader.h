#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "FfmpegContainer.h"

namespace ryvdecode
{
/** Reads the audio track of any container FFmpeg decodes (MP3, AAC/M4A, Opus, WMA, ...) as float
    samples at the track's own rate and channel count.

    Decodes as it reads: only the current frame is held, never the file. The length is the exact
    count of samples the decoder gives, taken from the packets' durations before decoding starts
    (or, where a container does not time its packets, by decoding once); the encoder delay and
    padding that the container records (MP3's LAME header, MP4's edit list, Opus pre-skip) are
    removed by FFmpeg, so sample 0 is the first sample of the music. Reading forward is
    sequential; reading backward starts again from the beginning.

    A damaged frame is skipped and counted; where the audio ends before the length, the rest
    reads as silence. decodeWarning() says afterwards how much of the audio was decoded.
    One thread at a time, like every juce::AudioFormatReader. */
class FfmpegAudioReader : public juce::AudioFormatReader
{
public:
    /** A reader of @p stream (which it then owns), or null with @p why set when FFmpeg knows the
        container but cannot decode its audio; null with @p why empty when the bytes are no
        container we read. On failure the stream is deleted when @p bDeleteStreamOnFailure. */
    static std::unique_ptr<FfmpegAudioReader> open(juce::InputStream* stream, bool bDeleteStreamOnFailure,
                                                   std::string& why);
    ~FfmpegAudioReader() override;

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    /** Sentences about the file found while opening it (a header that declares more audio than
        the file holds). */
    const std::vector<std::string>& openWarnings() const { return m_openWarnings; }

    /** After reading to the end: a sentence saying how much of the audio could be decoded when
        frames were damaged, missing, or changed their layout; nothing for a clean file. */
    std::optional<std::string> decodeWarning() const;

    /** Samples decoded so far (not counting the silence read after the audio ended). */
    juce::int64 decodedSamples() const { return m_iDecoded; }
    /** Packets the decoder refused so far. */
    int damagedPackets() const { return m_iDamagedPackets; }

private:
    FfmpegAudioReader(juce::InputStream* stream, const std::string& formatName);
    bool startDecoding(std::string& why);
    bool restart();
    bool fetchFrame();
    bool acceptFrame();
    juce::int64 countByDecoding();
    void skipTo(juce::int64 iSample);

    std::unique_ptr<FfmpegContainer> m_container;
    struct FrameDeleter
    {
        void operator()(struct AVFrame* p) const;
    };
    struct PacketDeleter
    {
        void operator()(struct AVPacket* p) const;
    };
    std::unique_ptr<AVFrame, FrameDeleter> m_frame;
    std::unique_ptr<AVPacket, PacketDeleter> m_packet;
    int m_iFrameUsed = 0;          // samples of m_frame already delivered
    juce::int64 m_iNextSample = 0; // file position of the next sample the decoder gives
    juce::int64 m_iDecoded = 0;    // furthest position reached with decoded samples
    bool m_bFlushing = false;      // the container has no more packets
    bool m_bEnded = false;         // the decoder has given its last frame
    bool m_bLayoutChanged = false; // a frame changed rate or channels: decoding stopped there
    int m_iDamagedPackets = 0;
    int m_iLastError = 0;
    std::vector<std::string> m_openWarnings;
    std::vector<float*>
        m_apfOut; // one per channel, made at opening so that reading allocates nothing of ours
};
} // namespace ryvdecode
