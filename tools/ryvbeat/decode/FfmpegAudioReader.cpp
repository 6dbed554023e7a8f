#include "FfmpegAudioReader.h"

#include <algorithm>
#include <cstdio>

#include "FfmpegLibrary.h"

extern "C"
{
#include <libavutil/intreadwrite.h>
}

namespace ryvdecode
{
namespace
{
// A decoder that refuses this many packets in a row without giving a frame is fed no more:
// whatever follows is not audio it can read.
constexpr int kMaxRefusedInARow = 1000;

// A header may declare the encoder delay and padding with the music (MP3's frame count does),
// and a container that does not time its last packet exactly (ASF) may promise a frame the
// decoder does not give: less than this much missing is no cut and no damage.
constexpr juce::int64 kLengthSlack = 8192;

/** What the decoder will give for one packet: the codec's frame length where the packet says it
    (else its duration), less the end the container asks to drop; and the start it asks to skip,
    which the decoder takes from the following frames when it is longer than this one (MP3's
    delay at 22.05 kHz spans two frames). Containers differ in whether a trimmed packet's
    duration already leaves the dropped end out (Ogg does, MPEG audio and Matroska do not); the
    frame length, where known, is what the decoder trims from. */
struct PacketSamples
{
    juce::int64 iKept = -1; // -1: the packet says neither its frame length nor its duration
    juce::int64 iSkipped = 0;
};

PacketSamples samplesOfPacket(AVCodecParameters& track, AVRational timeBase, int iRate,
                              bool bTrimmedDurations, const AVPacket& packet)
{
    size_t iSideBytes = 0;
    const uint8_t* pSkip = ffmpeg().av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &iSideBytes);
    PacketSamples samples;
    samples.iSkipped = pSkip != nullptr && iSideBytes >= 8 ? juce::int64(AV_RL32(pSkip)) : 0;
    const juce::int64 iDiscardEnd = pSkip != nullptr && iSideBytes >= 8 ? juce::int64(AV_RL32(pSkip + 4)) : 0;
    const int iFrameLength =
        track.sample_rate == iRate ? ffmpeg().av_get_audio_frame_duration2(&track, packet.size) : 0;
    const juce::int64 iDuration =
        packet.duration > 0 ? ffmpeg().av_rescale_q(packet.duration, timeBase, AVRational{1, iRate}) : -1;
    if (iFrameLength > 0)
    {
        // An MP4 ends the music by shortening the last packet's duration only: the decoder gives
        // the whole frame, but the samples after the container's end are not the file's.
        const juce::int64 iLength =
            iDiscardEnd == 0 && iDuration > 0 && iDuration < iFrameLength ? iDuration : iFrameLength;
        samples.iKept = std::max<juce::int64>(0, iLength - iDiscardEnd);
    }
    else if (iDuration >= 0)
    {
        samples.iKept = std::max<juce::int64>(0, bTrimmedDurations ? iDuration : iDuration - iDiscardEnd);
    }
    return samples;
}

/** The samples the decoder will give for the whole track, counted from the packets without
    decoding them; -1 when a packet does not say how long it is. The decoder skips
    @p iDecoderDelay samples at the start (Opus's pre-skip, from its header) unless the first
    packet says how many to skip instead. */
juce::int64 countPacketSamples(juce::InputStream& stream, int iRate, int iDecoderDelay)
{
    std::unique_ptr<FfmpegContainer> container;
    std::string why;
    if (FfmpegContainer::open(stream, false, container, why) != FfmpegContainer::Outcome::opened)
        return -1;
    AVStream& track = *container->format()->streams[container->trackIndex()];
    // Ogg times its packets by the granule positions, which already leave the dropped end out.
    const bool bTrimmedDurations = container->description().container == "Ogg";
    AVPacket* pPacket = ffmpeg().av_packet_alloc();
    if (pPacket == nullptr)
        return -1;
    juce::int64 iKept = 0, iSkipped = 0;
    bool bFirst = true;
    while (iKept >= 0 && container->readPacket(pPacket))
    {
        // A packet marked for discarding is decoded for the decoder's state only.
        if ((pPacket->flags & AV_PKT_FLAG_DISCARD) == 0)
        {
            const auto samples =
                samplesOfPacket(*track.codecpar, track.time_base, iRate, bTrimmedDurations, *pPacket);
            iKept = samples.iKept < 0 ? -1 : iKept + samples.iKept;
            iSkipped += bFirst && samples.iSkipped == 0 ? std::max(0, iDecoderDelay) : samples.iSkipped;
            bFirst = false;
        }
        ffmpeg().av_packet_unref(pPacket);
    }
    ffmpeg().av_packet_free(&pPacket);
    return iKept > iSkipped ? iKept - iSkipped : -1;
}

std::string secondsText(double dSeconds)
{
    char ac[32];
    std::snprintf(ac, sizeof(ac), "%.1f s", dSeconds);
    return ac;
}

std::string percentText(juce::int64 iPart, juce::int64 iWhole)
{
    char ac[32];
    std::snprintf(ac, sizeof(ac), "%.1f%%", iWhole > 0 ? 100.0 * double(iPart) / double(iWhole) : 0.0);
    return ac;
}

/** Converts @p iCount samples of @p frame from @p iFirst on into the float channels. */
void convertFrame(const AVFrame& frame, int iFirst, int iCount, float* const* ppfOut, int iChannels)
{
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const bool bPlanar = ffmpeg().av_sample_fmt_is_planar(format) != 0;
    const int iFrameChannels = frame.ch_layout.nb_channels;
    for (int c = 0; c < iChannels; ++c)
    {
        float* pfOut = ppfOut[c];
        if (pfOut == nullptr)
            continue;
        const uint8_t* pData = bPlanar ? frame.extended_data[c] : frame.extended_data[0];
        const int iStride = bPlanar ? 1 : iFrameChannels;
        const int iStart = bPlanar ? iFirst : iFirst * iFrameChannels + c;
        auto convert = [&](auto* pSamples, auto toFloat)
        {
            for (int i = 0; i < iCount; ++i)
                pfOut[i] = toFloat(pSamples[iStart + i * iStride]);
        };
        switch (ffmpeg().av_get_packed_sample_fmt(format))
        {
        case AV_SAMPLE_FMT_FLT:
            convert(reinterpret_cast<const float*>(pData), [](float f) { return f; });
            break;
        case AV_SAMPLE_FMT_DBL:
            convert(reinterpret_cast<const double*>(pData), [](double d) { return float(d); });
            break;
        case AV_SAMPLE_FMT_S16:
            convert(reinterpret_cast<const int16_t*>(pData), [](int16_t s) { return float(s) / 32768.F; });
            break;
        case AV_SAMPLE_FMT_S32:
            convert(reinterpret_cast<const int32_t*>(pData),
                    [](int32_t s) { return float(double(s) / 2147483648.0); });
            break;
        case AV_SAMPLE_FMT_S64:
            convert(reinterpret_cast<const int64_t*>(pData),
                    [](int64_t s) { return float(double(s) / 9223372036854775808.0); });
            break;
        case AV_SAMPLE_FMT_U8:
            convert(pData, [](uint8_t u) { return (float(u) - 128.F) / 128.F; });
            break;
        default:
            std::fill(pfOut, pfOut + iCount, 0.F);
            break;
        }
    }
}
} // namespace

void FfmpegAudioReader::FrameDeleter::operator()(AVFrame* p) const
{
    ffmpeg().av_frame_free(&p);
}

void FfmpegAudioReader::PacketDeleter::operator()(AVPacket* p) const
{
    ffmpeg().av_packet_free(&p);
}

FfmpegAudioReader::FfmpegAudioReader(juce::InputStream* stream, const std::string& formatName)
    : juce::AudioFormatReader(stream, juce::String::fromUTF8(formatName.c_str()))
{
}

FfmpegAudioReader::~FfmpegAudioReader()
{
    // The container reads from the base class's stream, which goes after this body.
    m_container.reset();
}

std::unique_ptr<FfmpegAudioReader> FfmpegAudioReader::open(juce::InputStream* stream,
                                                           bool bDeleteStreamOnFailure, std::string& why)
{
    why.clear();
    if (stream == nullptr)
        return nullptr;
    std::unique_ptr<FfmpegContainer> container;
    if (FfmpegContainer::open(*stream, true, container, why) != FfmpegContainer::Outcome::opened)
    {
        if (bDeleteStreamOnFailure)
            delete stream;
        return nullptr;
    }
    std::unique_ptr<FfmpegAudioReader> reader(
        new FfmpegAudioReader(stream, container->description().formatName()));
    reader->m_container = std::move(container);
    if (reader->startDecoding(why))
        return reader;
    reader->m_container.reset();
    if (!bDeleteStreamOnFailure)
        reader->input = nullptr;
    return nullptr;
}

bool FfmpegAudioReader::startDecoding(std::string& why)
{
    const auto description = m_container->description();
    const std::string what = "The " + description.codec + " audio in this " + description.container + " file";
    m_frame.reset(ffmpeg().av_frame_alloc());
    m_packet.reset(ffmpeg().av_packet_alloc());
    if (m_frame == nullptr || m_packet == nullptr)
    {
        why = what + " cannot be decoded: out of memory.";
        return false;
    }
    // The first frame says what the decoder really gives (HE-AAC doubles the rate the
    // container names, for one), and that there is audio to give at all.
    if (!fetchFrame())
    {
        why = what + " could not be decoded" +
              (m_iLastError < 0 ? ": " + errorText(m_iLastError) + "."
                                : std::string(": it holds no audio frames."));
        return false;
    }
    sampleRate = m_frame->sample_rate;
    numChannels = static_cast<unsigned int>(m_frame->ch_layout.nb_channels);
    m_apfOut.assign(numChannels, nullptr);
    bitsPerSample = 32;
    usesFloatingPointData = true;
    if (sampleRate <= 0 || numChannels < 1)
    {
        why = what + " names no sample rate or channels.";
        return false;
    }

    const int iRate = m_frame->sample_rate;
    const juce::int64 iCounted = countPacketSamples(*input, iRate, m_container->decoder()->delay);
    // The count read the stream through a container of its own; decoding starts afresh.
    if (!restart())
    {
        why = what + " cannot be read again from its start.";
        return false;
    }
    lengthInSamples = iCounted;
    if (lengthInSamples < 0)
    {
        lengthInSamples = countByDecoding();
        if (!restart())
        {
            why = what + " cannot be read again from its start.";
            return false;
        }
    }
    const juce::int64 iDeclared = m_container->declaredLength(iRate);
    if (iDeclared > 0 && lengthInSamples < iDeclared - std::max(kLengthSlack, iDeclared / 100))
        m_openWarnings.push_back("The file holds " + secondsText(double(lengthInSamples) / iRate) +
                                 " of the " + secondsText(double(iDeclared) / iRate) +
                                 " its header declares (" + percentText(lengthInSamples, iDeclared) +
                                 "): it is cut short or damaged.");
    return true;
}

bool FfmpegAudioReader::restart()
{
    m_container.reset();
    std::string why;
    if (FfmpegContainer::open(*input, true, m_container, why) != FfmpegContainer::Outcome::opened)
        return false;
    ffmpeg().av_frame_unref(m_frame.get());
    m_iFrameUsed = 0;
    m_iNextSample = 0;
    m_bFlushing = false;
    m_bEnded = false;
    m_bLayoutChanged = false;
    m_iDamagedPackets = 0;
    m_iDecoded = 0;
    return true;
}

juce::int64 FfmpegAudioReader::countByDecoding()
{
    juce::int64 iCount = 0;
    while (fetchFrame())
        iCount += m_frame->nb_samples;
    return iCount;
}

bool FfmpegAudioReader::acceptFrame()
{
    if (m_frame->nb_samples <= 0)
        return false;
    // Until the length is known any layout is taken; then every frame must match the first.
    if (sampleRate > 0 &&
        (m_frame->sample_rate != int(sampleRate) || m_frame->ch_layout.nb_channels != int(numChannels)))
    {
        m_bLayoutChanged = true;
        m_bEnded = true;
        return false;
    }
    return true;
}

bool FfmpegAudioReader::fetchFrame()
{
    // A failed restart leaves nothing to read from: the rest reads as silence.
    if (m_container == nullptr)
    {
        m_bEnded = true;
        return false;
    }
    AVCodecContext* pDecoder = m_container->decoder();
    int iRefusedInARow = 0;
    while (!m_bEnded)
    {
        const int iReceived = ffmpeg().avcodec_receive_frame(pDecoder, m_frame.get());
        if (iReceived == 0)
        {
            if (acceptFrame())
            {
                m_iFrameUsed = 0;
                return true;
            }
            continue;
        }
        if (iReceived == AVERROR_EOF)
        {
            m_bEnded = true;
            break;
        }
        if (iReceived != AVERROR(EAGAIN))
        {
            m_iLastError = iReceived;
            ++m_iDamagedPackets;
            if (++iRefusedInARow >= kMaxRefusedInARow)
                m_bEnded = true;
            continue;
        }
        if (m_bFlushing)
        {
            // Drained after the flush without an end marker: nothing more will come.
            m_bEnded = true;
            break;
        }
        if (!m_container->readPacket(m_packet.get()))
        {
            m_bFlushing = true;
            ffmpeg().avcodec_send_packet(pDecoder, nullptr);
            continue;
        }
        const int iSent = ffmpeg().avcodec_send_packet(pDecoder, m_packet.get());
        ffmpeg().av_packet_unref(m_packet.get());
        if (iSent < 0 && iSent != AVERROR(EAGAIN))
        {
            m_iLastError = iSent;
            ++m_iDamagedPackets;
            if (++iRefusedInARow >= kMaxRefusedInARow)
                m_bEnded = true;
        }
        else
        {
            iRefusedInARow = 0;
        }
    }
    ffmpeg().av_frame_unref(m_frame.get());
    m_iFrameUsed = 0;
    return false;
}

void FfmpegAudioReader::skipTo(juce::int64 iSample)
{
    while (m_iNextSample < iSample)
    {
        if (m_iFrameUsed >= m_frame->nb_samples && !fetchFrame())
            return;
        const int iSkip =
            int(std::min<juce::int64>(m_frame->nb_samples - m_iFrameUsed, iSample - m_iNextSample));
        m_iFrameUsed += iSkip;
        m_iNextSample += iSkip;
        m_iDecoded = std::max(m_iDecoded, m_iNextSample);
    }
}

bool FfmpegAudioReader::readSamples(int* const* destChannels, int numDestChannels,
                                    int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                                    int numSamples)
{
    clearSamplesBeyondAvailableLength(destChannels, numDestChannels, startOffsetInDestBuffer,
                                      startSampleInFile, numSamples, lengthInSamples);
    if (numSamples <= 0)
        return true;
    if (startSampleInFile < m_iNextSample && !restart())
        return false;
    skipTo(startSampleInFile);

    const int iChannels = std::min(numDestChannels, int(numChannels));
    auto& apfOut = m_apfOut;
    int iDone = 0;
    if (m_iNextSample == startSampleInFile)
    {
        while (iDone < numSamples)
        {
            if (m_iFrameUsed >= m_frame->nb_samples && !fetchFrame())
                break;
            const int iCount = std::min(m_frame->nb_samples - m_iFrameUsed, numSamples - iDone);
            for (int c = 0; c < iChannels; ++c)
                apfOut[size_t(c)] = destChannels[c] == nullptr ? nullptr
                                                               : reinterpret_cast<float*>(destChannels[c]) +
                                                                     startOffsetInDestBuffer + iDone;
            convertFrame(*m_frame, m_iFrameUsed, iCount, apfOut.data(), iChannels);
            m_iFrameUsed += iCount;
            m_iNextSample += iCount;
            iDone += iCount;
        }
        m_iDecoded = std::max(m_iDecoded, m_iNextSample);
    }
    // Past the decoded audio (a damaged or missing end) the samples read as silence.
    for (int c = 0; c < numDestChannels; ++c)
        if (destChannels[c] != nullptr)
            std::fill(reinterpret_cast<float*>(destChannels[c]) + startOffsetInDestBuffer + iDone,
                      reinterpret_cast<float*>(destChannels[c]) + startOffsetInDestBuffer + numSamples, 0.F);
    return true;
}

std::optional<std::string> FfmpegAudioReader::decodeWarning() const
{
    const juce::int64 iDecoded = std::min(m_iDecoded, lengthInSamples);
    const bool bShort = iDecoded < lengthInSamples - kLengthSlack && m_bEnded;
    if (m_iDamagedPackets == 0 && !bShort && !m_bLayoutChanged)
        return std::nullopt;
    const std::string analysed = secondsText(double(iDecoded) / sampleRate) + " of " +
                                 secondsText(double(lengthInSamples) / sampleRate) +
                                 " decoded and analysed (" + percentText(iDecoded, lengthInSamples) + ")";
    if (m_bLayoutChanged)
        return "The audio changes its sample rate or channel count at " +
               secondsText(double(m_iDecoded) / sampleRate) + "; the rest is not analysed: " + analysed + ".";
    if (m_iDamagedPackets > 0)
        return std::to_string(m_iDamagedPackets) +
               (m_iDamagedPackets == 1 ? " damaged frame" : " damaged frames") +
               " could not be decoded: " + analysed + ".";
    return "The audio data ends early: " + analysed + ".";
}
} // namespace ryvdecode
