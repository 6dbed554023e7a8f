#pragma once
// One audio track of a container opened with FFmpeg's libraries, read through a juce::InputStream.
#include <memory>
#include <string>

#include <juce_core/juce_core.h>

struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVFrame;

namespace ryvdecode
{
/** What FFmpeg made of the bytes, for sentences and the format name. */
struct TrackDescription
{
    std::string codec;     // "MP3", "AAC", "Opus", ...
    std::string container; // "MPEG audio", "MP4/M4A", "Ogg", ...
    /** "AAC in MP4/M4A file": the reader's format name. */
    std::string formatName() const { return codec + " in " + container + " file"; }
};

/** The container and the decoder of its audio track. Reads the stream from its current position
    (FFmpeg seeks in it as it needs); the stream must outlive this object. Only containers of
    audio and of video with audio are taken: FFmpeg's guesses at text, images and playlists are
    refused, and no container may open another file or URL. One thread at a time. */
class FfmpegContainer
{
public:
    enum class Outcome
    {
        opened,
        notRecognised, // no container we read: the caller says "unsupported format"
        refused        // a container we read, but its audio cannot be decoded: see why
    };

    ~FfmpegContainer();
    FfmpegContainer(const FfmpegContainer&) = delete;
    FfmpegContainer& operator=(const FfmpegContainer&) = delete;

    /** Opens the container at @p stream's start and the decoder of its best audio track.
        @p bWithDecoder false opens the container only (enough to count packets). */
    static Outcome open(juce::InputStream& stream, bool bWithDecoder, std::unique_ptr<FfmpegContainer>& out,
                        std::string& why);

    /** The next packet of the audio track into @p packet; false at the end of the data or at an
        unreadable stretch, after which nothing more is read. */
    bool readPacket(AVPacket* packet);

    AVFormatContext* format() const { return m_format; }
    AVCodecContext* decoder() const { return m_decoder; }
    int trackIndex() const { return m_iTrack; }
    const TrackDescription& description() const { return m_description; }

    /** The samples the container declares for the track at @p iRate (after the encoder delay and
        padding it knows of), or -1 when it declares none or only guesses from the bit rate. */
    juce::int64 declaredLength(int iRate) const;

private:
    FfmpegContainer() = default;
    Outcome openContainer(juce::InputStream& stream, std::string& why);
    Outcome findTrack(bool bWithDecoder, std::string& why);
    Outcome openDecoder(std::string& why);

    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_decoder = nullptr;
    int m_iTrack = -1;
    TrackDescription m_description;
};

/** FFmpeg's text for an error code. */
std::string errorText(int iCode);
} // namespace ryvdecode
