#pragma once
// FFmpeg's libraries, loaded when the first file needs them rather than with the program: linked
// directly they bring well over a hundred shared libraries into every run, which costs more
// start-up time and memory than analysing a WAV file does, and most inputs never use them.
#include <string>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

// The functions the decoder calls, by library: (library, function).
#define RYV_FFMPEG_FUNCTIONS(X)                                                                              \
    X(avutil, av_free)                                                                                       \
    X(avutil, av_freep)                                                                                      \
    X(avutil, av_malloc)                                                                                     \
    X(avutil, av_log_set_level)                                                                              \
    X(avutil, av_strerror)                                                                                   \
    X(avutil, av_rescale_q)                                                                                  \
    X(avutil, av_frame_alloc)                                                                                \
    X(avutil, av_frame_free)                                                                                 \
    X(avutil, av_frame_unref)                                                                                \
    X(avutil, av_sample_fmt_is_planar)                                                                       \
    X(avutil, av_get_packed_sample_fmt)                                                                      \
    X(avcodec, av_packet_alloc)                                                                              \
    X(avcodec, av_packet_free)                                                                               \
    X(avcodec, av_packet_unref)                                                                              \
    X(avcodec, av_packet_get_side_data)                                                                      \
    X(avcodec, av_get_audio_frame_duration2)                                                                 \
    X(avcodec, avcodec_alloc_context3)                                                                       \
    X(avcodec, avcodec_free_context)                                                                         \
    X(avcodec, avcodec_parameters_to_context)                                                                \
    X(avcodec, avcodec_find_decoder)                                                                         \
    X(avcodec, avcodec_descriptor_get)                                                                       \
    X(avcodec, avcodec_open2)                                                                                \
    X(avcodec, avcodec_send_packet)                                                                          \
    X(avcodec, avcodec_receive_frame)                                                                        \
    X(avformat, avio_alloc_context)                                                                          \
    X(avformat, avio_context_free)                                                                           \
    X(avformat, av_probe_input_buffer2)                                                                      \
    X(avformat, avformat_alloc_context)                                                                      \
    X(avformat, avformat_open_input)                                                                         \
    X(avformat, avformat_find_stream_info)                                                                   \
    X(avformat, avformat_close_input)                                                                        \
    X(avformat, av_find_best_stream)                                                                         \
    X(avformat, av_read_frame)

namespace ryvdecode
{
/** Entry points into FFmpeg's libraries, named as FFmpeg names them. */
struct FfmpegFunctions
{
#define RYV_FFMPEG_POINTER(library, function) decltype(&::function) function = nullptr;
    RYV_FFMPEG_FUNCTIONS(RYV_FFMPEG_POINTER)
#undef RYV_FFMPEG_POINTER
};

/** Loads the libraries of the FFmpeg version the program was built against (by their shared-object
    names, from the system's library path) on the first call, from any thread. True when every
    function was found; else false with the sentence to show, now and on every later call. */
bool loadFfmpeg(std::string& why);

/** The functions; only after loadFfmpeg returned true. */
const FfmpegFunctions& ffmpeg();
} // namespace ryvdecode
