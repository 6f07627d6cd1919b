/*
 * Turns float PCM of changing formats into AAC packets of one fixed format. Input passes through a
 * resampler into a sample fifo, which is cut into frames of kFrameSize for the encoder, and
 * finished packets go to the caller's handler before the call returns. The resampler is rebuilt
 * when the input format changes, while the fifo, the encoder and the running position live on, so
 * packets continue across such a change. finish() must come last, since it empties the resampler,
 * the fifo and the encoder in that order.
 */
#include "audio/file/AacPacketEncoder.h"

#include "audio/file/FFmpeg.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include <algorithm>

namespace quorvane::audio {

using namespace ffmpeg;

namespace {

constexpr int64_t kMinBitRate = 8000;
// AAC carries at most 6144 bits per channel in one packet.
int64_t maxBitRate(int rate, int channels)
{
    // Stereo at 48000 Hz gives 6144 * 2 * 48000 / 1024 = 576000 bit/s. The product starts as
    // int64_t, so a high rate cannot overflow an int.
    return int64_t(6144) * channels * rate / AacPacketEncoder::kFrameSize;
}

struct FifoFreer {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

} // namespace

// Holds the codec state and the stages between input and packets. The three swr fields record the
// input format that the present resampler was built for.
struct AacPacketEncoder::Impl {
    CodecPtr codec;
    FramePtr frame{av_frame_alloc()};
    PacketPtr packet{av_packet_alloc()};
    std::unique_ptr<AVAudioFifo, FifoFreer> fifo;
    SwrPtr swr;
    int swrRate = 0;
    int swrChannels = 0;
    AVSampleFormat swrFormat = AV_SAMPLE_FMT_NONE;
    std::vector<float> scratch; // resampled planar frames on their way into the fifo
    // Counted in output frames, which matches the codec's time base of 1 / rate.
    int64_t nextPts = 0;
    bool finished = false;

    int channels() const { return codec->ch_layout.nb_channels; }

    bool fail(std::string* error, const std::string& text)
    {
        if (error)
            *error = text;
        return false;
    }

    // Hands over packets until the encoder wants more input (EAGAIN) or has ended (EOF); both
    // count as success. Draining after each frame keeps the encoder ready to accept the next one.
    bool drain(const PacketHandler& onPacket, std::string* error)
    {
        for (;;) {
            const int rc = avcodec_receive_packet(codec.get(), packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return fail(error, "The AAC encoder failed: " + errorText(rc) + ".");
            if (onPacket)
                onPacket(Packet{packet->data, packet->size, packet->pts, packet->duration});
            // The handler's data pointer is valid only until here, so a handler that keeps a
            // packet must copy its bytes.
            av_packet_unref(packet.get());
        }
    }

    // Without `all`, a remainder shorter than a packet waits in the fifo for later input. With
    // 2500 frames held, two frames of 1024 go out and 452 stay; finish() passes `all` and sends
    // those 452 as a short last frame.
    bool sendFrames(bool all, const PacketHandler& onPacket, std::string* error)
    {
        while (av_audio_fifo_size(fifo.get()) >= kFrameSize || (all && av_audio_fifo_size(fifo.get()) > 0)) {
            const int n = std::min(kFrameSize, av_audio_fifo_size(fifo.get()));
            // The encoder may still hold a reference to the samples of the last frame, so the
            // buffer must not be overwritten before this call has made it exclusive.
            if (av_frame_make_writable(frame.get()) < 0)
                return fail(error, "The AAC encoder ran out of memory.");
            frame->nb_samples = n;
            if (av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->data), n) != n)
                return fail(error, "The AAC encoder lost samples.");
            frame->pts = nextPts;
            nextPts += n;
            const int rc = avcodec_send_frame(codec.get(), frame.get());
            if (rc < 0)
                return fail(error, "The AAC encoder failed: " + errorText(rc) + ".");
            if (!drain(onPacket, error))
                return false;
        }
        return true;
    }

    // Runs `count` input frames (none: flushes the resampler) through the resampler into the fifo.
    bool resample(const uint8_t** in, int count, std::string* error)
    {
        // An upper bound that includes what the resampler already holds, so the conversion below
        // has room for its whole output.
        const int room = swr_get_out_samples(swr.get(), count);
        if (room < 0)
            return fail(error, "The audio could not be converted for the AAC encoder.");
        const int ch = channels();
        scratch.resize(size_t(room) * ch);
        uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
        // Each channel gets its own run of `room` floats within scratch. The planes array is large
        // enough because create() refuses more than 8 channels.
        for (int c = 0; c < ch; ++c)
            planes[c] = reinterpret_cast<uint8_t*>(scratch.data() + size_t(c) * room);
        const int got = swr_convert(swr.get(), planes, room, in, count);
        if (got < 0)
            return fail(error, "The audio could not be converted for the AAC encoder.");
        // The fifo grows when needed, so its starting size is no limit on what one slice may
        // bring.
        if (got > 0 && av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(planes), got) != got)
            return fail(error, "The AAC encoder ran out of memory.");
        return true;
    }

    // The common path of both public encode calls. An interleaved format uses only in[0], a planar
    // one an entry per channel. Zero frames are accepted and yield no packet.
    bool encode(const uint8_t** in, int64_t frames, int inputRate, int inputChannels, AVSampleFormat format,
                const PacketHandler& onPacket, std::string* error)
    {
        if (finished)
            return fail(error, "The AAC encoder has already finished.");
        if (inputRate <= 0 || inputChannels <= 0 || inputChannels > AV_NUM_DATA_POINTERS || frames < 0)
            return fail(error, "The audio handed to the AAC encoder has no valid format.");
        if (!swr || swrRate != inputRate || swrChannels != inputChannels || swrFormat != format) {
            // What the old resampler still holds belongs before the new input.
            if (swr && !resample(nullptr, 0, error))
                return false;
            AVChannelLayout layout = defaultLayout(inputChannels);
            // If this fails, swr is left empty and the recorded format unchanged, so the next call
            // tries again.
            swr =
                makeResampler(layout, format, inputRate, channels(), AV_SAMPLE_FMT_FLTP, codec->sample_rate);
            av_channel_layout_uninit(&layout);
            if (!swr)
                return fail(error, "The audio could not be converted for the AAC encoder.");
            swrRate = inputRate;
            swrChannels = inputChannels;
            swrFormat = format;
        }
        // In slices, so a long buffer never asks for one huge scratch area.
        const int64_t slice = 65536;
        const bool planar = format == AV_SAMPLE_FMT_FLTP;
        for (int64_t done = 0; done < frames; done += slice) {
            const int n = int(std::min(slice, frames - done));
            const uint8_t* at[AV_NUM_DATA_POINTERS] = {};
            // `done` counts frames, so the offset is 4 bytes per frame for planar input but 4 *
            // inputChannels for interleaved. The second stereo slice starts at byte 65536 * 8 =
            // 524288.
            for (int c = 0; c < (planar ? inputChannels : 1); ++c)
                at[c] = in[c] + size_t(done) * sizeof(float) * (planar ? 1 : inputChannels);
            if (!resample(at, n, error) || !sendFrames(false, onPacket, error))
                return false;
        }
        return true;
    }
};

AacPacketEncoder::AacPacketEncoder(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
// Defined here because deleting the Impl needs its complete type, which the header only declares.
AacPacketEncoder::~AacPacketEncoder() = default;

std::unique_ptr<AacPacketEncoder> AacPacketEncoder::create(int rate, int channels, int64_t bitRate,
                                                           std::string* error, bool fastSearch)
{
    quietLogging();
    auto fail = [&](const std::string& text) -> std::unique_ptr<AacPacketEncoder> {
        if (error)
            *error = text;
        return nullptr;
    };
    if (rate <= 0 || channels <= 0 || channels > 8)
        return fail("AAC cannot carry " + std::to_string(channels) + " channels at " + std::to_string(rate) +
                    " Hz.");
    if (bitRate < kMinBitRate || bitRate > maxBitRate(rate, channels))
        return fail("The bit rate of " + std::to_string(bitRate) + " bit/s is outside what AAC carries at " +
                    std::to_string(rate) + " Hz with " + std::to_string(channels) + " channels (" +
                    std::to_string(kMinBitRate) + " to " + std::to_string(maxBitRate(rate, channels)) +
                    " bit/s).");
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac)
        return fail("This system has no AAC encoder.");
    auto impl = std::make_unique<Impl>();
    impl->codec.reset(avcodec_alloc_context3(aac));
    if (!impl->codec || !impl->frame || !impl->packet)
        return fail("The AAC encoder ran out of memory.");
    AVCodecContext* c = impl->codec.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = rate;
    c->ch_layout = defaultLayout(channels);
    c->bit_rate = bitRate;
    c->profile = FF_PROFILE_AAC_LOW;
    c->time_base = AVRational{1, rate};
    // Asks for the stream's configuration in extradata rather than in the packets;
    // audioSpecificConfig() reads it from there.
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (fastSearch)
        av_dict_set(&options, "aac_coder", "fast", 0);
    const int opened = avcodec_open2(c, aac, &options);
    // avcodec_open2 leaves entries it did not use in the dictionary, so it is freed whether or not
    // the open succeeded.
    av_dict_free(&options);
    if (opened < 0)
        return fail("The AAC encoder refused " + std::to_string(rate) + " Hz with " +
                    std::to_string(channels) + " channels at " + std::to_string(bitRate) + " bit/s (" +
                    errorText(opened) + ").");
    impl->fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, 4 * kFrameSize));
    AVFrame* f = impl->frame.get();
    f->format = AV_SAMPLE_FMT_FLTP;
    f->sample_rate = rate;
    // The format, frame size and channel layout must be set before av_frame_get_buffer, which
    // sizes the buffers from them.
    f->nb_samples = kFrameSize;
    if (!impl->fifo || av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0 ||
        av_frame_get_buffer(f, 0) < 0)
        return fail("The AAC encoder ran out of memory.");
    return std::unique_ptr<AacPacketEncoder>(new AacPacketEncoder(std::move(impl)));
}

int AacPacketEncoder::rate() const
{
    return d->codec->sample_rate;
}
int AacPacketEncoder::channels() const
{
    return d->channels();
}
int64_t AacPacketEncoder::bitRate() const
{
    return d->codec->bit_rate;
}
int AacPacketEncoder::encoderDelay() const
{
    return d->codec->initial_padding;
}

std::vector<uint8_t> AacPacketEncoder::audioSpecificConfig() const
{
    const AVCodecContext* c = d->codec.get();
    return std::vector<uint8_t>(c->extradata, c->extradata + c->extradata_size);
}

bool AacPacketEncoder::encodeInterleaved(const float* samples, int64_t frames, int inputRate,
                                         int inputChannels, const PacketHandler& onPacket, std::string* error)
{
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
    return d->encode(in, frames, inputRate, inputChannels, AV_SAMPLE_FMT_FLT, onPacket, error);
}

bool AacPacketEncoder::encodePlanar(const float* const* channels, int64_t frames, int inputRate,
                                    int inputChannels, const PacketHandler& onPacket, std::string* error)
{
    const uint8_t* in[AV_NUM_DATA_POINTERS] = {};
    // The count is capped so that too many channels cannot overrun the array; encode() still sees
    // the true count and refuses it.
    for (int c = 0; c < std::min(inputChannels, int(AV_NUM_DATA_POINTERS)); ++c)
        in[c] = reinterpret_cast<const uint8_t*>(channels[c]);
    return d->encode(in, frames, inputRate, inputChannels, AV_SAMPLE_FMT_FLTP, onPacket, error);
}

bool AacPacketEncoder::finish(const PacketHandler& onPacket, std::string* error)
{
    if (d->finished)
        return true;
    // Set before the work, so that encode() refuses further input even when flushing fails.
    d->finished = true;
    if (d->swr && !d->resample(nullptr, 0, error))
        return false;
    if (!d->sendFrames(true, onPacket, error))
        return false;
    // A null frame marks the end of input; the encoder then releases the packets it was holding
    // back, and drain() runs until EOF.
    if (const int rc = avcodec_send_frame(d->codec.get(), nullptr); rc < 0)
        return d->fail(error, "The AAC encoder failed: " + errorText(rc) + ".");
    return d->drain(onPacket, error);
}

bool AacPacketEncoder::copyParameters(AVCodecParameters* to) const
{
    return avcodec_parameters_from_context(to, d->codec.get()) >= 0;
}

} // namespace quorvane::audio
