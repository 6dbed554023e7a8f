/*
 * Opens a juce::InputStream as an FFmpeg container: open rewinds the stream and runs
 * openContainer, findTrack and, when a decoder is asked for, openDecoder, each only if the one
 * before returned opened. Bytes that no listed demuxer claims come back notRecognised with no
 * sentence set; a known container whose audio cannot be reached comes back refused. FFmpeg reads
 * through a custom AVIO context whose callbacks get the stream as their opaque pointer, so the
 * stream must outlive the container. Once open, readPacket gives the chosen track's packets and
 * declaredLength its header duration in samples.
 */
#include "FfmpegContainer.h"
#include "FfmpegLibrary.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ryvdecode
{
namespace
{
// The AVIO context reads the stream in chunks of this many bytes (65536).
constexpr int kIoBufferBytes = 1 << 16;

// A guess FFmpeg makes with less confidence than this is no file we read: its weakest probes
// (raw MPEG audio, ADTS) score below it on text and noise, and above it on a few real frames.
constexpr int kMinimumProbeScore = AVPROBE_SCORE_RETRY + 1;

// One row of kContainers: a demuxer's first short name and the container name put into messages
// and into the description.
struct ContainerName
{
    const char* pcDemuxer;
    const char* pcName;
};

// The containers we hand to FFmpeg, by demuxer, with the name users know them by. WAV, AIFF and
// FLAC are left out: the checked readers own them, and a file those refuse stays refused. Every
// other demuxer (images, subtitles, playlists, raw streams guessed from a few bytes) is refused.
constexpr ContainerName kContainers[] = {
    {"mp3", "MPEG audio"}, {"aac", "ADTS"},      {"loas", "LATM"},
    {"mov", "MP4/M4A"},    {"ogg", "Ogg"},       {"matroska", "Matroska/WebM"},
    {"asf", "ASF/WMA"},    {"avi", "AVI"},       {"flv", "FLV"},
    {"mpegts", "MPEG-TS"}, {"mpeg", "MPEG-PS"},  {"ac3", "AC-3"},
    {"eac3", "E-AC-3"},    {"dts", "DTS"},       {"truehd", "TrueHD"},
    {"mlp", "MLP"},        {"wv", "WavPack"},    {"ape", "Monkey's Audio"},
    {"mpc", "Musepack"},   {"mpc8", "Musepack"}, {"tta", "TTA"},
    {"caf", "CAF"},        {"au", "Sun AU"},     {"amr", "AMR"},
    {"xwma", "xWMA"},      {"dsf", "DSF"},       {"w64", "Wave64"},
    {"3gp", "3GP"}};

// Null for any demuxer not in kContainers, which openContainer treats as bytes it does not read;
// for the mov demuxer the prefix "mov" gives "MP4/M4A".
const char* containerName(const AVInputFormat* pFormat)
{
    // A demuxer's name may list several ("mov,mp4,m4a,3gp,3g2,mj2"); the first decides.
    const std::string name(pFormat->name, std::strcspn(pFormat->name, ","));
    for (const auto& entry : kContainers)
        if (name == entry.pcDemuxer)
            return entry.pcName;
    return nullptr;
}

struct CodecName
{
    const char* pcCodec;
    const char* pcName;
};

// FFmpeg codec names mapped to the names messages show; several codecs share one name (aac and
// aac_latm are both AAC, wmav1 and wmav2 both WMA).
constexpr CodecName kCodecs[] = {{"mp3", "MP3"},
                                 {"mp2", "MP2"},
                                 {"mp1", "MP1"},
                                 {"aac", "AAC"},
                                 {"aac_latm", "AAC"},
                                 {"opus", "Opus"},
                                 {"vorbis", "Vorbis"},
                                 {"flac", "FLAC"},
                                 {"alac", "ALAC"},
                                 {"wmav1", "WMA"},
                                 {"wmav2", "WMA"},
                                 {"wmapro", "WMA Pro"},
                                 {"wmalossless", "WMA Lossless"},
                                 {"wmavoice", "WMA Voice"},
                                 {"ac3", "AC-3"},
                                 {"eac3", "E-AC-3"},
                                 {"dts", "DTS"},
                                 {"truehd", "TrueHD"},
                                 {"wavpack", "WavPack"},
                                 {"ape", "Monkey's Audio"},
                                 {"amr_nb", "AMR-NB"},
                                 {"amr_wb", "AMR-WB"},
                                 {"tta", "TTA"}};

// Resolves the id through its descriptor's short name: a listed name gives its table entry, any
// pcm_ variant (pcm_s16le, pcm_f32be) gives PCM, anything else its long name or, lacking one, its
// short name; an id without a descriptor gives "unknown".
std::string codecName(int iCodecId)
{
    const AVCodecDescriptor* pDescriptor = ffmpeg().avcodec_descriptor_get(static_cast<AVCodecID>(iCodecId));
    if (pDescriptor == nullptr)
        return "unknown";
    for (const auto& entry : kCodecs)
        if (std::strcmp(pDescriptor->name, entry.pcCodec) == 0)
            return entry.pcName;
    if (std::strncmp(pDescriptor->name, "pcm_", 4) == 0)
        return "PCM";
    return pDescriptor->long_name != nullptr ? pDescriptor->long_name : pDescriptor->name;
}

// AVIO read callback. A read of zero or fewer bytes, whether the end or an error, is reported as
// AVERROR_EOF, so the demuxer sees the end of data rather than an empty read.
int readFromStream(void* pOpaque, uint8_t* pBuffer, int iBytes)
{
    auto* pStream = static_cast<juce::InputStream*>(pOpaque);
    const int iRead = pStream->read(pBuffer, iBytes);
    return iRead > 0 ? iRead : AVERROR_EOF;
}

// AVIO seek callback: answers the size query with the stream's total length, turns SEEK_CUR and
// SEEK_END into an absolute position and returns the position reached; a stream of unknown
// (negative) length can answer neither the size nor a seek from its end. Example: SEEK_END with
// offset -128 on a 1000-byte stream moves to 872.
int64_t seekInStream(void* pOpaque, int64_t iOffset, int iWhence)
{
    auto* pStream = static_cast<juce::InputStream*>(pOpaque);
    const int64_t iLength = pStream->getTotalLength();
    // AVSEEK_FORCE is masked off so a flagged request lands in the same case as the plain one.
    switch (iWhence & ~AVSEEK_FORCE)
    {
    case AVSEEK_SIZE:
        return iLength >= 0 ? iLength : AVERROR(ENOSYS);
    case SEEK_SET:
        break;
    case SEEK_CUR:
        iOffset += pStream->getPosition();
        break;
    case SEEK_END:
        if (iLength < 0)
            return AVERROR(ENOSYS);
        iOffset += iLength;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // A target before the start, or one the stream cannot reach, fails with EIO.
    if (iOffset < 0 || !pStream->setPosition(iOffset))
        return AVERROR(EIO);
    return pStream->getPosition();
}

// A container that names other files (MP4 data references, playlists) must not reach them: we
// analyse the bytes we were given, nothing else.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    // Set as the format's io_open hook in openContainer, so each such open fails.
    return AVERROR(EPERM);
}
} // namespace

std::string errorText(int iCode)
{
    char ac[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg().av_strerror(iCode, ac, sizeof(ac));
    return ac;
}

// Frees the decoder, then the format context, which uses m_io but does not free a custom one, then
// the AVIO buffer through m_io->buffer rather than the pointer first allocated, since AVIO may
// replace its buffer while reading, and last the AVIO context.
FfmpegContainer::~FfmpegContainer()
{
    ffmpeg().avcodec_free_context(&m_decoder);
    ffmpeg().avformat_close_input(&m_format);
    if (m_io != nullptr)
        ffmpeg().av_freep(&m_io->buffer);
    ffmpeg().avio_context_free(&m_io);
}

// The stream is set back to its start first, since the reader opens the same stream again for its
// packet count and for each restart; a stream that cannot seek there is notRecognised. Whatever
// stage fails, the half-built container is destroyed here and out is left untouched.
FfmpegContainer::Outcome FfmpegContainer::open(juce::InputStream& stream, bool bWithDecoder,
                                               std::unique_ptr<FfmpegContainer>& out, std::string& why)
{
    if (!loadFfmpeg(why))
        return Outcome::refused;
    // Damaged frames are counted and reported by the reader; FFmpeg's own console lines about
    // them would only interleave with ours.
    ffmpeg().av_log_set_level(AV_LOG_QUIET);
    std::unique_ptr<FfmpegContainer> pContainer(new FfmpegContainer());
    if (!stream.setPosition(0))
        return Outcome::notRecognised;
    auto outcome = pContainer->openContainer(stream, why);
    if (outcome == Outcome::opened)
        outcome = pContainer->findTrack(bWithDecoder, why);
    if (outcome == Outcome::opened && bWithDecoder)
        outcome = pContainer->openDecoder(why);
    if (outcome == Outcome::opened)
        out = std::move(pContainer);
    return outcome;
}

// Opens the demuxer only for a listed container with a confident guess, passing that guess to
// avformat_open_input so FFmpeg uses that format rather than guessing again; a failure after the
// probe is refused, naming the container.
FfmpegContainer::Outcome FfmpegContainer::openContainer(juce::InputStream& stream, std::string& why)
{
    auto* pBuffer = static_cast<unsigned char*>(ffmpeg().av_malloc(kIoBufferBytes));
    if (pBuffer == nullptr)
        return Outcome::notRecognised;
    // Read-only AVIO: write flag 0 and no write callback; the stream's address is the opaque
    // pointer both callbacks receive.
    m_io = ffmpeg().avio_alloc_context(pBuffer, kIoBufferBytes, 0, &stream, readFromStream, nullptr,
                                       seekInStream);
    if (m_io == nullptr)
    {
        // No context was made to take the buffer, so it is freed here.
        ffmpeg().av_free(pBuffer);
        return Outcome::notRecognised;
    }
    const AVInputFormat* pGuess = nullptr;
    // An error returns a negative value, which falls below the minimum score like a weak guess; a
    // score of exactly AVPROBE_SCORE_RETRY is refused, one more is accepted.
    const int iScore = ffmpeg().av_probe_input_buffer2(m_io, &pGuess, "", nullptr, 0, 0);
    if (iScore < kMinimumProbeScore || pGuess == nullptr || containerName(pGuess) == nullptr)
        return Outcome::notRecognised;
    m_description.container = containerName(pGuess);

    m_format = ffmpeg().avformat_alloc_context();
    if (m_format == nullptr)
        return Outcome::notRecognised;
    // With a custom pb attached before opening, FFmpeg reads through it instead of opening the
    // empty file name passed below.
    m_format->pb = m_io;
    m_format->io_open = refuseNestedOpen;
    const int iOpen = ffmpeg().avformat_open_input(&m_format, "", pGuess, nullptr);
    if (iOpen < 0)
    {
        // avformat_open_input frees the context on failure.
        m_format = nullptr;
        why = "The " + m_description.container + " file cannot be read: " + errorText(iOpen) + ".";
        return Outcome::refused;
    }
    // Reads ahead into the packets to fill in each track's codec parameters, which findTrack and
    // openDecoder rely on.
    const int iInfo = ffmpeg().avformat_find_stream_info(m_format, nullptr);
    if (iInfo < 0)
    {
        why = "The " + m_description.container + " file cannot be read: " + errorText(iInfo) + ".";
        return Outcome::refused;
    }
    return Outcome::opened;
}

// Asks for the decoder only when one will be opened; without that request the only failure is
// having no audio track. A track whose codec has no decoder is looked up again without the request
// just to name its codec.
FfmpegContainer::Outcome FfmpegContainer::findTrack(bool bWithDecoder, std::string& why)
{
    const AVCodec* pDecoder = nullptr;
    m_iTrack = ffmpeg().av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1,
                                            bWithDecoder ? &pDecoder : nullptr, 0);
    if (m_iTrack == AVERROR_STREAM_NOT_FOUND)
    {
        const bool bVideo =
            ffmpeg().av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) >= 0;
        why = "The " + m_description.container + " file holds " + (bVideo ? "video but " : "") +
              "no audio track.";
        return Outcome::refused;
    }
    if (m_iTrack < 0)
    {
        // The best audio track has no decoder: name its codec.
        m_iTrack = ffmpeg().av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const std::string codec =
            m_iTrack >= 0 ? codecName(m_format->streams[m_iTrack]->codecpar->codec_id) : "unknown";
        why = "The " + codec + " audio in this " + m_description.container + " file has no decoder here.";
        return Outcome::refused;
    }
    // Tells the demuxer to drop every other track's packets; readPacket still skips any that
    // arrive.
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (static_cast<int>(i) != m_iTrack)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    m_description.codec = codecName(m_format->streams[m_iTrack]->codecpar->codec_id);
    return Outcome::opened;
}

// The decoder is looked up again by codec id, as findTrack keeps none; pkt_timebase gives it the
// track's time base for the packets' timestamps.
FfmpegContainer::Outcome FfmpegContainer::openDecoder(std::string& why)
{
    const AVStream* pTrack = m_format->streams[m_iTrack];
    const AVCodec* pDecoder = ffmpeg().avcodec_find_decoder(pTrack->codecpar->codec_id);
    const std::string what =
        "The " + m_description.codec + " audio in this " + m_description.container + " file";
    if (pDecoder == nullptr)
    {
        why = what + " has no decoder here.";
        return Outcome::refused;
    }
    m_decoder = ffmpeg().avcodec_alloc_context3(pDecoder);
    if (m_decoder == nullptr)
    {
        why = what + " cannot be decoded: out of memory.";
        return Outcome::refused;
    }
    int iResult = ffmpeg().avcodec_parameters_to_context(m_decoder, pTrack->codecpar);
    if (iResult >= 0)
    {
        m_decoder->pkt_timebase = pTrack->time_base;
        // Decoding runs beside the analysis on the same thread; audio decoders gain nothing
        // from threads of their own.
        m_decoder->thread_count = 1;
        iResult = ffmpeg().avcodec_open2(m_decoder, pDecoder, nullptr);
    }
    if (iResult < 0)
    {
        why = what + " cannot be decoded: " + errorText(iResult) + ".";
        return Outcome::refused;
    }
    return Outcome::opened;
}

// Unreferences packets of other tracks and keeps reading; a read error counts the same as the end.
// Both callers unreference the returned packet before the next call.
bool FfmpegContainer::readPacket(AVPacket* pPacket)
{
    for (;;)
    {
        if (ffmpeg().av_read_frame(m_format, pPacket) < 0)
            return false;
        if (pPacket->stream_index == m_iTrack)
            return true;
        ffmpeg().av_packet_unref(pPacket);
    }
}

// Gives -1 when the track states no positive duration or the format's duration was estimated from
// the bitrate; else the duration rescaled to 1/iRate. Example: 10000 in a time base of 1/1000 at
// 48000 Hz gives 480000 samples.
juce::int64 FfmpegContainer::declaredLength(int iRate) const
{
    const AVStream* pTrack = m_format->streams[m_iTrack];
    if (pTrack->duration == AV_NOPTS_VALUE || pTrack->duration <= 0 ||
        m_format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return -1;
    return ffmpeg().av_rescale_q(pTrack->duration, pTrack->time_base, AVRational{1, iRate});
}
} // namespace ryvdecode
