/*
 * Provides a FLAC format whose reader drives libFLAC directly. The reader checks every header
 * before use and turns undecodable stretches into silence instead of failing the read, while the
 * capability lists and writing go to m_writerFormat. The reader decodes one frame at a time into a
 * per-channel reservoir and serves reads from it. It seeks only when a request does not start
 * where decoding stands. libFLAC's static callbacks reach the reader through the client pointer:
 * useStreamInfo checks the header at opening, and useFrame either counts samples during a length
 * scan or fills the reservoir.
 */
#include "ControllableAudio/sources/CheckedFlacAudioFormat.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace kxoControllableAudio
{
namespace
{
// The largest block a FLAC frame can hold; the reservoir is made for it once, at opening.
constexpr int kMaxBlockSize = 65535;
// process_single calls in a row that may yield no frame (damaged data) before the rest reads as
// silence. Each call consumes input, so this only bounds the work on a hopeless tail.
constexpr int kMaxFruitlessDecodes = 64;

// m_iNextDecodePosition is the sample that the next decoded frame starts at. The value -1 matches
// no request, so it forces a seek on the next decode.
class CheckedFlacReader : public juce::AudioFormatReader
{
public:
    // Every early return leaves m_bOpen false, so createReaderFor discards the reader. A decoder
    // that was created is still finished and deleted by the destructor.
    explicit CheckedFlacReader(juce::InputStream* pIn) : juce::AudioFormatReader(pIn, "FLAC file")
    {
        m_pDecoder = FLAC__stream_decoder_new();
        if (m_pDecoder == nullptr)
            return;
        FLAC__stream_decoder_set_md5_checking(m_pDecoder, false);
        // The reader is passed as client data so that the static callbacks can reach its members
        // and its input stream.
        if (FLAC__stream_decoder_init_stream(m_pDecoder, readCallback, seekCallback, tellCallback,
                                             lengthCallback, eofCallback, writeCallback, metadataCallback,
                                             errorCallback, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return;
        // Reading the metadata runs useStreamInfo. A header it rejects leaves m_bStreamInfoSeen
        // false, and the file stays unopened.
        if (!FLAC__stream_decoder_process_until_end_of_metadata(m_pDecoder) || !m_bStreamInfoSeen)
            return;
        // A total_samples of zero means the header stores no length, so the stream is decoded once
        // to count it.
        if (lengthInSamples == 0 && !scanForLength())
            return;
        // The reservoir has one kMaxBlockSize slice per channel, so any accepted frame fits
        // without allocating during reads. For stereo, this is 131070 ints.
        m_reservoir.assign((size_t)numChannels * kMaxBlockSize, 0);
        m_bOpen = true;
    }

    ~CheckedFlacReader() override
    {
        if (m_pDecoder != nullptr)
        {
            FLAC__stream_decoder_finish(m_pDecoder);
            FLAC__stream_decoder_delete(m_pDecoder);
        }
    }

    bool isOpen() const { return m_bOpen; }

    bool readSamples(int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override
    {
        // The base helper zeroes the part of the request past lengthInSamples and shortens
        // numSamples to what lies inside the file.
        clearSamplesBeyondAvailableLength(destSamples, numDestChannels, startOffsetInDestBuffer,
                                          startSampleInFile, numSamples, lengthInSamples);
        while (numSamples > 0)
        {
            const juce::int64 iReservoirEnd = m_iReservoirStart + m_iReservoirLength;
            // The read is served from the reservoir when the wanted sample lies in the decoded
            // frame. Otherwise a frame is decoded from that sample.
            if (startSampleInFile >= m_iReservoirStart && startSampleInFile < iReservoirEnd)
            {
                // For example, with the reservoir holding 4096 to 8191 and a read at 5000 for
                // 10000 samples, the offset is 904 and 3192 samples are copied. The next pass then
                // decodes from 8192, where no seek is needed.
                const int iOffset = (int)(startSampleInFile - m_iReservoirStart);
                const int iCount = std::min(numSamples, m_iReservoirLength - iOffset);
                copyFromReservoir(destSamples, numDestChannels, startOffsetInDestBuffer, iOffset, iCount);
                startOffsetInDestBuffer += iCount;
                startSampleInFile += iCount;
                numSamples -= iCount;
            }
            else if (!decodeFrom(startSampleInFile))
            {
                clearDest(destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);
                break;
            }
        }
        return true;
    }

private:
    /** Decodes the next frame into the reservoir, seeking first when @p iPosition is not where
        decoding stands. False when nothing more can be decoded from there. */
    bool decodeFrom(juce::int64 iPosition)
    {
        // The reservoir is emptied first, so a length above zero afterwards means a frame arrived
        // during this call.
        m_iReservoirLength = 0;
        if (m_bBroken)
        {
            // Past the bad frame everything is silence; before it, the stream can be read again.
            if (iPosition >= m_iNextDecodePosition)
                return false;
            // Flushing clears the decoder's state after the aborted frame. If even that fails, the
            // reader stays broken.
            m_bBroken = !FLAC__stream_decoder_flush(m_pDecoder);
            if (m_bBroken)
                return false;
            // The value -1 forces the seek below.
            m_iNextDecodePosition = -1;
        }
        if (iPosition != m_iNextDecodePosition)
        {
            // The position is set before seeking because libFLAC hands the target frame to
            // useFrame during the seek, and useFrame stamps the reservoir with this position.
            m_iNextDecodePosition = iPosition;
            if (!FLAC__stream_decoder_seek_absolute(m_pDecoder, (FLAC__uint64)iPosition))
            {
                // A failed seek leaves the decoder unusable until flushed.
                FLAC__stream_decoder_flush(m_pDecoder);
                m_iNextDecodePosition = -1;
                return false;
            }
            // A successful seek has already delivered samples starting exactly at iPosition.
            if (m_iReservoirLength > 0)
                return true;
        }
        // A call can return without audio, for example after metadata or a frame skipped as
        // unreadable, so decoding is retried up to the limit. A frame rejected by useFrame sets
        // m_bBroken and stops the loop at once.
        for (int i = 0; i < kMaxFruitlessDecodes && !m_bBroken; ++i)
        {
            if (!FLAC__stream_decoder_process_single(m_pDecoder))
                return false;
            if (m_iReservoirLength > 0)
                return true;
            // The end of the stream was reached with no frame, so there is nothing left to read.
            if (FLAC__stream_decoder_get_state(m_pDecoder) == FLAC__STREAM_DECODER_END_OF_STREAM)
                return false;
        }
        return false;
    }

    // Requested channels the file lacks get zeros, and null destination channels are skipped.
    void copyFromReservoir(int* const* destSamples, int numDestChannels, int iDestOffset, int iOffset,
                           int iCount) const
    {
        for (int iCh = 0; iCh < numDestChannels; ++iCh)
        {
            if (destSamples[iCh] == nullptr)
                continue;
            int* pDest = destSamples[iCh] + iDestOffset;
            if (iCh < (int)numChannels)
                std::copy_n(m_reservoir.data() + (size_t)iCh * kMaxBlockSize + iOffset, iCount, pDest);
            else
                std::fill_n(pDest, iCount, 0);
        }
    }

    static void clearDest(int* const* destSamples, int numDestChannels, int iDestOffset, int iCount)
    {
        for (int iCh = 0; iCh < numDestChannels; ++iCh)
            if (destSamples[iCh] != nullptr)
                std::fill_n(destSamples[iCh] + iDestOffset, iCount, 0);
    }

    /** The stream's header gave no length: decode it all once, counting its samples. */
    bool scanForLength()
    {
        // The flag makes useFrame count block sizes without writing to the reservoir, which is not
        // allocated yet.
        m_bScanning = true;
        const bool bOk = FLAC__stream_decoder_process_until_end_of_stream(m_pDecoder);
        m_bScanning = false;
        const juce::int64 iScanned = m_iScannedLength;
        // Resetting rewinds the decoder, and reading the metadata again leaves it ready for normal
        // decoding. A failed or empty scan leaves the file unopened.
        if (!bOk || iScanned <= 0 || !FLAC__stream_decoder_reset(m_pDecoder) ||
            !FLAC__stream_decoder_process_until_end_of_metadata(m_pDecoder))
            return false;
        m_bBroken = false;
        lengthInSamples = iScanned;
        return true;
    }

    FLAC__StreamDecoderWriteStatus useFrame(const FLAC__Frame* pFrame, const FLAC__int32* const apBuffer[])
    {
        const auto& header = pFrame->header;
        const int iBlockSize = (int)header.blocksize;
        // A frame must match the stream header and fit the reservoir. Otherwise decoding aborts
        // and the reader is marked broken, and decodeFrom then yields silence from this frame on.
        if (header.channels != numChannels || header.bits_per_sample != bitsPerSample || iBlockSize <= 0 ||
            iBlockSize > kMaxBlockSize)
        {
            m_bBroken = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        if (m_bScanning)
        {
            m_iScannedLength += iBlockSize;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        // Samples are left-justified to 32 bits, the integer convention of format readers.
        const unsigned int uShift = 32 - bitsPerSample;
        // For example, at 24 bits the shift is 8, so a sample of 3 becomes 768. Shifting through
        // an unsigned value and casting back keeps negative samples negative.
        for (unsigned int iCh = 0; iCh < numChannels; ++iCh)
        {
            int* pDest = m_reservoir.data() + (size_t)iCh * kMaxBlockSize;
            const FLAC__int32* pSrc = apBuffer[iCh];
            for (int i = 0; i < iBlockSize; ++i)
                pDest[i] = (int)((juce::uint32)pSrc[i] << uShift);
        }
        // The frame is stamped with the position decoding stood at, and the next frame is expected
        // right after it.
        m_iReservoirStart = m_iNextDecodePosition;
        m_iReservoirLength = iBlockSize;
        m_iNextDecodePosition += iBlockSize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void useStreamInfo(const FLAC__StreamMetadata_StreamInfo& info)
    {
        // Only the first block counts; a later one is damage, not a change of format.
        if (m_bStreamInfoSeen)
            return;
        // A header outside these bounds leaves m_bStreamInfoSeen false, which the constructor
        // treats as a failure to open.
        if (info.channels < 1 || info.channels > 8 || info.bits_per_sample < 4 || info.bits_per_sample > 32 ||
            info.sample_rate == 0 ||
            info.total_samples > (FLAC__uint64)std::numeric_limits<juce::int64>::max())
            return;
        m_bStreamInfoSeen = true;
        numChannels = info.channels;
        bitsPerSample = info.bits_per_sample;
        sampleRate = info.sample_rate;
        lengthInSamples = (juce::int64)info.total_samples;
        usesFloatingPointData = false;
    }

    static FLAC__StreamDecoderReadStatus readCallback(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                      size_t* pBytes, void* pClient)
    {
        auto* pIn = static_cast<CheckedFlacReader*>(pClient)->input;
        // InputStream::read takes an int count, so a larger request is capped and libFLAC simply
        // asks again.
        const int iWanted = (int)std::min(*pBytes, (size_t)std::numeric_limits<int>::max());
        const int iRead = pIn->read(buffer, iWanted);
        *pBytes = iRead > 0 ? (size_t)iRead : 0;
        // A negative read reports zero bytes and aborts, while a read of zero bytes signals the
        // end of the stream.
        if (iRead < 0)
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        return iRead == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                          : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderSeekStatus seekCallback(const FLAC__StreamDecoder*, FLAC__uint64 uOffset,
                                                      void* pClient)
    {
        auto* pIn = static_cast<CheckedFlacReader*>(pClient)->input;
        return pIn->setPosition((juce::int64)uOffset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                      : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellCallback(const FLAC__StreamDecoder*, FLAC__uint64* pOffset,
                                                      void* pClient)
    {
        *pOffset = (FLAC__uint64) static_cast<CheckedFlacReader*>(pClient)->input->getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus lengthCallback(const FLAC__StreamDecoder*, FLAC__uint64* pLength,
                                                          void* pClient)
    {
        const juce::int64 iLength = static_cast<CheckedFlacReader*>(pClient)->input->getTotalLength();
        // A stream of unknown length reports the length as unsupported, which libFLAC accepts.
        if (iLength < 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
        *pLength = (FLAC__uint64)iLength;
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eofCallback(const FLAC__StreamDecoder*, void* pClient)
    {
        return static_cast<CheckedFlacReader*>(pClient)->input->isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus writeCallback(const FLAC__StreamDecoder*, const FLAC__Frame* pFrame,
                                                        const FLAC__int32* const apBuffer[], void* pClient)
    {
        return static_cast<CheckedFlacReader*>(pClient)->useFrame(pFrame, apBuffer);
    }

    static void metadataCallback(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* pMetadata,
                                 void* pClient)
    {
        // Only STREAMINFO is used; all other metadata blocks are ignored.
        if (pMetadata->type == FLAC__METADATA_TYPE_STREAMINFO)
            static_cast<CheckedFlacReader*>(pClient)->useStreamInfo(pMetadata->data.stream_info);
    }

    // Lost sync, bad headers and CRC mismatches: libFLAC resynchronises by itself.
    static void errorCallback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    FLAC__StreamDecoder* m_pDecoder = nullptr;
    std::vector<int> m_reservoir; // channel after channel, kMaxBlockSize samples each
    juce::int64 m_iReservoirStart = 0;
    int m_iReservoirLength = 0;
    juce::int64 m_iNextDecodePosition = 0;
    juce::int64 m_iScannedLength = 0;
    bool m_bStreamInfoSeen = false;
    bool m_bScanning = false;
    bool m_bBroken = false;
    bool m_bOpen = false;
};
} // namespace

CheckedFlacAudioFormat::CheckedFlacAudioFormat() : juce::AudioFormat("FLAC file", ".flac") {}

// Only reading is replaced; the capability queries and writing are answered by the wrapped writer
// format.
juce::Array<int> CheckedFlacAudioFormat::getPossibleSampleRates()
{
    return m_writerFormat.getPossibleSampleRates();
}

juce::Array<int> CheckedFlacAudioFormat::getPossibleBitDepths()
{
    return m_writerFormat.getPossibleBitDepths();
}

juce::StringArray CheckedFlacAudioFormat::getQualityOptions()
{
    return m_writerFormat.getQualityOptions();
}

juce::AudioFormatReader* CheckedFlacAudioFormat::createReaderFor(juce::InputStream* sourceStream,
                                                                 bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;
    auto pReader = std::make_unique<CheckedFlacReader>(sourceStream);
    if (pReader->isOpen())
        return pReader.release();
    // The base reader deletes its input when destroyed, so clearing input here returns the stream
    // to the caller when the caller asked to keep it.
    if (!deleteStreamIfOpeningFails)
        pReader->input = nullptr;
    return nullptr;
}

juce::AudioFormatWriter*
CheckedFlacAudioFormat::createWriterFor(juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                        unsigned int numberOfChannels, int bitsPerSample,
                                        const juce::StringPairArray& metadataValues, int qualityOptionIndex)
{
    return m_writerFormat.createWriterFor(streamToWriteTo, sampleRateToUse, numberOfChannels, bitsPerSample,
                                          metadataValues, qualityOptionIndex);
}

// WAV is registered as the default format. MP3 is registered only when the build includes it and
// bWithMp3 is set.
void registerAudioFileFormats(juce::AudioFormatManager& formats, bool bWithMp3)
{
    formats.registerFormat(new juce::WavAudioFormat(), true);
    formats.registerFormat(new juce::AiffAudioFormat(), false);
    formats.registerFormat(new CheckedFlacAudioFormat(), false);
    formats.registerFormat(new juce::OggVorbisAudioFormat(), false);
#if JUCE_USE_MP3AUDIOFORMAT
    if (bWithMp3)
        formats.registerFormat(new juce::MP3AudioFormat(), false);
#else
    juce::ignoreUnused(bWithMp3);
#endif
}
} // namespace kxoControllableAudio
