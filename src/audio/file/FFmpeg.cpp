/*
 * Releases output contexts and builds resamplers over FFmpeg's C calls. makeResampler works in a
 * fixed order: layouts, options, a mix matrix of its own when just one side is mono, then
 * swr_init; a step that fails returns nullptr.
 */
#include "audio/file/FFmpeg.h"

#include <mutex>
#include <vector>

namespace quorvane::audio::ffmpeg {

void OutputCloser::operator()(AVFormatContext* c) const
{
    // Freeing the context doesn't close its file, so that comes first; AVFMT_NOFILE formats do
    // their own I/O and leave nothing to close here.
    if (c->pb && !(c->oformat->flags & AVFMT_NOFILE))
        avio_closep(&c->pb);
    avformat_free_context(c);
}

void quietLogging()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

AVChannelLayout defaultLayout(int channels)
{
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    return layout;
}

SwrPtr makeResampler(const AVChannelLayout& in, AVSampleFormat inFormat, int inRate, int outChannels,
                     AVSampleFormat outFormat, int outRate)
{
    const int inChannels = in.nb_channels;
    AVChannelLayout inLayout = defaultLayout(inChannels);
    if (in.order != AV_CHANNEL_ORDER_UNSPEC && av_channel_layout_copy(&inLayout, &in) < 0)
        return nullptr;
    AVChannelLayout outLayout = defaultLayout(outChannels);
    SwrContext* raw = nullptr;
    const int rc =
        swr_alloc_set_opts2(&raw, &outLayout, outFormat, outRate, &inLayout, inFormat, inRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0)
        return nullptr;
    SwrPtr swr(raw);
    if (inChannels != outChannels && (inChannels == 1 || outChannels == 1)) {
        // One row of inChannels weights per output channel: stereo to mono gives {0.5, 0.5}, mono
        // to stereo {1, 1}. It must be set before swr_init, which otherwise builds its own mix.
        std::vector<double> matrix(size_t(inChannels) * outChannels,
                                   inChannels == 1 ? 1.0 : 1.0 / inChannels);
        if (swr_set_matrix(raw, matrix.data(), inChannels) < 0)
            return nullptr;
    }
    if (swr_init(raw) < 0)
        return nullptr;
    return swr;
}

} // namespace quorvane::audio::ffmpeg
