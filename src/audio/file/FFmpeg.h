#pragma once

// Small shared pieces over FFmpeg's C API for the readers and writers in this folder: owning
// pointers, error texts and the one-time library set-up. Internal to src/audio/file.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <string>

namespace quorvane::audio::ffmpeg {

struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct OutputCloser {
    void operator()(AVFormatContext* c) const;
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwrFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;

/// Silences FFmpeg's own logging once per process: a broken file in a watched folder must
/// not fill the journal. Safe from any thread.
void quietLogging();

/// FFmpeg's text for an error code.
std::string errorText(int code);

/// The channel layout FFmpeg uses by default for `channels` channels.
AVChannelLayout defaultLayout(int channels);

/// A resampler from `in` (a layout that names no speakers gets the usual ones for its channel
/// count) to `outChannels` channels. Mono spreads at full level to every output channel and a
/// mono output is the mean of the input channels, rather than FFmpeg's -3 dB centre mix.
/// nullptr when FFmpeg refuses the conversion.
SwrPtr makeResampler(const AVChannelLayout& in, AVSampleFormat inFormat, int inRate, int outChannels,
                     AVSampleFormat outFormat, int outRate);

} // namespace quorvane::audio::ffmpeg
