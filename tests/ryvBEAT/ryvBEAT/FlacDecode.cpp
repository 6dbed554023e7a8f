/*
 * Decodes a FLAC file with libFLAC's callback-driven stream decoder and appends each frame's
 * samples to a song's per-channel float vectors. DecodeFlacFile owns the decoder and a
 * stDecodeState, and passes that state to the write and error callbacks through the client-data
 * pointer. The callbacks record any problem in the state, and DecodeFlacFile checks it once
 * decoding ends.
 */
#include "FlacDecode.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace ryvtest
{
namespace
{
struct stDecodeState
{
    stSong* psSong = nullptr;
    std::string sError;
};

FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder* /*pDecoder*/, const FLAC__Frame* psFrame,
                                       const FLAC__int32* const apiBuffer[], void* pvState)
{
    stDecodeState& sState = *static_cast<stDecodeState*>(pvState);
    std::vector<std::vector<float>>& aafChannels = sState.psSong->aafChannels;
    const unsigned uNumOfChannels = psFrame->header.channels;
    // The first frame fixes the channel count, and every later frame must match it.
    if (aafChannels.empty())
        aafChannels.resize(uNumOfChannels);
    // Frames with fewer than 2 bits per sample are rejected here too, under the same message.
    if (aafChannels.size() != uNumOfChannels || psFrame->header.bits_per_sample < 2)
    {
        sState.sError = "unsupported change of the channel layout";
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // For 16 bits the scale is 1/32768, so -32768 maps to -1.0 and 32767 to just under 1.0.
    const float fScale = 1.F / static_cast<float>(1u << (psFrame->header.bits_per_sample - 1));
    for (unsigned c = 0; c < uNumOfChannels; ++c)
    {
        for (unsigned i = 0; i < psFrame->header.blocksize; ++i)
            aafChannels[c].push_back(static_cast<float>(apiBuffer[c][i]) * fScale);
    }
    // Each frame overwrites the rate, so the last decoded frame's rate stands.
    sState.psSong->iSampleRate = static_cast<int>(psFrame->header.sample_rate);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void OnMetadata(const FLAC__StreamDecoder* /*pDecoder*/, const FLAC__StreamMetadata* /*psMetadata*/,
                void* /*pvState*/)
{
}

void OnError(const FLAC__StreamDecoder* /*pDecoder*/, FLAC__StreamDecoderErrorStatus eStatus, void* pvState)
{
    // Only the latest message is kept, and decoding is not stopped here; DecodeFlacFile fails
    // afterwards because sError is no longer empty.
    static_cast<stDecodeState*>(pvState)->sError = FLAC__StreamDecoderErrorStatusString[eStatus];
}
} // namespace

bool DecodeFlacFile(const std::string& sPath, stSong& sSong, std::string& sError)
{
    // Reset first so that nothing from an earlier song survives, even when this call fails.
    sSong = stSong{};
    const std::unique_ptr<FLAC__StreamDecoder, void (*)(FLAC__StreamDecoder*)> pDecoder(
        FLAC__stream_decoder_new(), FLAC__stream_decoder_delete);
    if (!pDecoder)
    {
        sError = "cannot make a FLAC decoder";
        return false;
    }
    stDecodeState sState;
    sState.psSong = &sSong;
    if (FLAC__stream_decoder_init_file(pDecoder.get(), sPath.c_str(), OnWrite, OnMetadata, OnError,
                                       &sState) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        sError = "cannot open " + sPath;
        return false;
    }
    const bool bDecoded = FLAC__stream_decoder_process_until_end_of_stream(pDecoder.get()) != 0;
    // Finish runs whether or not decoding succeeded.
    FLAC__stream_decoder_finish(pDecoder.get());
    // A stream that decodes cleanly but yields no samples also counts as a failure.
    if (!bDecoded || !sState.sError.empty() || sSong.GetLength() == 0)
    {
        sError = sPath + ": " + (sState.sError.empty() ? "no audio decoded" : sState.sError);
        return false;
    }
    return true;
}
} // namespace ryvtest
