#include "AACEncoder.h"

#include "Adts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace quorvane {

std::optional<QString> AACEncoder::checkKbps(int64_t kbps)
{
    if (kbps >= kMinKbps && kbps <= kMaxKbps)
        return std::nullopt;
    return QString("the encoder does not take %1 kbit/s (%2 to %3 work)")
        .arg(kbps)
        .arg(kMinKbps)
        .arg(kMaxKbps);
}

AACEncoder::AACEncoder(int64_t bitrate, double sampleRate) : m_bitrate(bitrate)
{
    // The encoder's statistics lines would fill the log of a station that runs for months.
    static const bool quiet = (av_log_set_level(AV_LOG_ERROR), true);
    (void)quiet;
    if (Adts::frequencyIndex(sampleRate))
        m_sampleRate = sampleRate;
    const int64_t kbps = bitrate / 1000;
    if (auto refusal = checkKbps(kbps)) {
        m_error = refusal;
        return;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    m_codec = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!m_codec) {
        m_error = QString("no AAC encoder is available");
        return;
    }
    m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_codec->sample_rate = int(m_sampleRate);
    av_channel_layout_default(&m_codec->ch_layout, m_channels);
    m_codec->bit_rate = bitrate;
    m_codec->profile = FF_PROFILE_AAC_LOW;
    const int rc = avcodec_open2(m_codec, codec, nullptr);
    if (rc < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(rc, text, sizeof text);
        m_error = QString("the encoder refused %1 kbit/s: %2").arg(kbps).arg(QString::fromUtf8(text));
        avcodec_free_context(&m_codec);
        return;
    }
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    m_fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, m_channels, kFramesPerPacket * 4);
}

AACEncoder::~AACEncoder()
{
    swr_free(&m_swr);
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
}

bool AACEncoder::prepareResampler(const PcmView& pcm)
{
    if (m_swr && pcm.sampleRate == m_inRate && pcm.channelCount == m_inChannels)
        return true;
    // A new input format (the output device changed): start a resampler for it, so the
    // stream keeps its own rate and speed.
    swr_free(&m_swr);
    m_inRate = pcm.sampleRate;
    m_inChannels = pcm.channelCount;
    AVChannelLayout inLayout, outLayout;
    av_channel_layout_default(&inLayout, pcm.channelCount);
    av_channel_layout_default(&outLayout, m_channels);
    const int rc = swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_FLTP, int(m_sampleRate), &inLayout,
                                       AV_SAMPLE_FMT_FLTP, int(pcm.sampleRate), 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0 || swr_init(m_swr) < 0) {
        swr_free(&m_swr);
        return false;
    }
    return true;
}

void AACEncoder::encode(const PcmView& pcm)
{
    std::lock_guard g(m_lock);
    if (m_error || !m_codec || pcm.frames <= 0 || pcm.channelCount <= 0 || pcm.sampleRate < 1000 ||
        pcm.sampleRate > 768000)
        return;
    // The resampler mixes the usual layouts down to stereo; beyond eight channels only the
    // first eight take part.
    PcmView in = pcm;
    in.channelCount = std::min(pcm.channelCount, 8);
    if (!prepareResampler(in))
        return;
    const int room = swr_get_out_samples(m_swr, in.frames);
    if (room <= 0)
        return;
    if (av_audio_fifo_realloc(m_fifo, av_audio_fifo_size(m_fifo) + room) < 0)
        return;
    for (auto& channel : m_scratch)
        if (channel.size() < size_t(room))
            channel.resize(size_t(room));
    uint8_t* out[2] = {reinterpret_cast<uint8_t*>(m_scratch[0].data()),
                       reinterpret_cast<uint8_t*>(m_scratch[1].data())};
    const int made = swr_convert(
        m_swr, out, room, const_cast<const uint8_t**>(reinterpret_cast<const uint8_t* const*>(in.channels)),
        in.frames);
    if (made <= 0)
        return;
    av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(out), made);
    drain();
}

void AACEncoder::drain()
{
    while (av_audio_fifo_size(m_fifo) >= kFramesPerPacket) {
        m_frame->nb_samples = kFramesPerPacket;
        m_frame->format = AV_SAMPLE_FMT_FLTP;
        m_frame->sample_rate = int(m_sampleRate);
        av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout);
        if (av_frame_get_buffer(m_frame, 0) < 0)
            return;
        av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(m_frame->data), kFramesPerPacket);
        const int sent = avcodec_send_frame(m_codec, m_frame);
        av_frame_unref(m_frame);
        if (sent < 0)
            return;
        while (avcodec_receive_packet(m_codec, m_packet) == 0) {
            const QByteArray bytes(reinterpret_cast<const char*>(m_packet->data), m_packet->size);
            av_packet_unref(m_packet);
            if (m_onPacket)
                m_onPacket(bytes, m_framesEncoded);
            m_framesEncoded += kFramesPerPacket;
        }
    }
}

QByteArray AACEncoder::adts(const QByteArray& packet) const
{
    return Adts::frame(packet, m_sampleRate, m_channels);
}

} // namespace quorvane
