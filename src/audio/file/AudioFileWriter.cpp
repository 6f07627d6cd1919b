/*
 * Writes planar float samples to a local file, either as AAC packets in an MPEG-4 container or as
 * interleaved 32-bit floats in CAF. Both formats meet in writePacket(), where the first failure is
 * stored and stops further packets; write() and finish() then report it. create() opens the file
 * and writes the header, so a writer that exists is ready for samples. finish() flushes the
 * encoder, writes the trailer and closes the file, and the destructor calls it if nobody has.
 */
#include "audio/file/AudioFileWriter.h"

#include "audio/file/AacPacketEncoder.h"
#include "audio/file/FFmpeg.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace quorvane::audio {

using namespace ffmpeg;

struct AudioFileWriter::Impl {
    Format format = Format::CafFloat;
    OutputPtr output;
    AVStream* stream = nullptr;
    std::unique_ptr<AacPacketEncoder> encoder;
    PacketPtr packet{av_packet_alloc()};
    std::vector<float> interleaved;
    int rate = 0;
    int channels = 0;
    int64_t framesWritten = 0;
    bool finished = false;
    std::string writeError; // the first failure inside a packet handler

    bool fail(std::string* error, const std::string& text)
    {
        if (error)
            *error = text;
        return false;
    }

    // `position` and `duration` count frames at the file's rate. The bytes are copied into a
    // packet of its own, because the caller's buffer is reused or released after the call.
    bool writePacket(const uint8_t* data, int size, int64_t position, int64_t duration)
    {
        // After one failure nothing more is written, so the file gets no later packets behind a
        // gap and the first cause stays the one reported.
        if (!writeError.empty())
            return false;
        av_packet_unref(packet.get());
        if (av_new_packet(packet.get(), size) < 0) {
            writeError = "The file could not be written (out of memory).";
            return false;
        }
        std::copy(data, data + size, packet->data);
        // Decoding order equals playing order for these audio formats, so one position serves as
        // both stamps.
        packet->pts = packet->dts = position;
        packet->duration = duration;
        packet->stream_index = stream->index;
        // Writing the header may change the stream's time base from the 1 / rate asked for, so
        // positions are converted to the one in force.
        av_packet_rescale_ts(packet.get(), AVRational{1, rate}, stream->time_base);
        if (const int rc = av_write_frame(output.get(), packet.get()); rc < 0) {
            writeError = "The file could not be written (" + errorText(rc) + ").";
            return false;
        }
        return true;
    }

    AacPacketEncoder::PacketHandler handler()
    {
        // The handler returns nothing, so a failed write reaches the caller through writeError. It
        // captures this Impl and must not outlive it.
        return [this](const AacPacketEncoder::Packet& p) {
            writePacket(p.data, p.size, p.position, p.duration);
        };
    }
};

AudioFileWriter::AudioFileWriter(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

AudioFileWriter::~AudioFileWriter()
{
    // A failure here has no one to go to; callers who need to know call finish() themselves.
    if (!d->finished)
        finish();
}

std::unique_ptr<AudioFileWriter> AudioFileWriter::create(const std::string& path, Format format, int rate,
                                                         int channels, int64_t bitRate, std::string* error,
                                                         const Options& settings)
{
    quietLogging();
    auto fail = [&](const std::string& text) -> std::unique_ptr<AudioFileWriter> {
        if (error)
            *error = text;
        return nullptr;
    };
    if (path.empty() || path.find("://") != std::string::npos)
        return fail("Audio can only be written to a file on this computer.");
    if (rate <= 0 || channels <= 0 || channels > 64)
        return fail("The audio to write has no valid format.");
    auto d = std::make_unique<Impl>();
    d->format = format;
    d->rate = rate;
    d->channels = channels;
    // The encoder is made before the file is opened, so a refused rate, channel count or bit rate
    // leaves an existing file at this path untouched.
    if (format == Format::Mpeg4Aac) {
        d->encoder = AacPacketEncoder::create(rate, channels, bitRate, error, settings.fastAac);
        if (!d->encoder)
            return nullptr;
    }
    std::error_code ec;
    // "file:" keeps a colon in the file's name from being taken for a protocol.
    const std::string url = "file:" + std::filesystem::absolute(path, ec).string();
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, format == Format::Mpeg4Aac ? "ipod" : "caf",
                                       url.c_str()) < 0)
        return fail("The file could not be written (no muxer).");
    d->output.reset(raw);
    d->stream = avformat_new_stream(raw, nullptr);
    if (!d->stream)
        return fail("The file could not be written (out of memory).");
    AVCodecParameters* par = d->stream->codecpar;
    if (format == Format::Mpeg4Aac) {
        if (!d->encoder->copyParameters(par))
            return fail("The file could not be written (out of memory).");
    } else {
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_id = AV_CODEC_ID_PCM_F32LE;
        par->sample_rate = rate;
        par->ch_layout = defaultLayout(channels);
        par->bits_per_coded_sample = 32;
        // One frame in bytes: 8 for stereo. At 48000 Hz the bit rate below is then 32 * 2 * 48000
        // = 3072000.
        par->block_align = 4 * channels;
        par->bit_rate = int64_t(32) * channels * rate;
    }
    d->stream->time_base = AVRational{1, rate};
    const Tags& tags = settings.tags;
    for (const auto& [key, value] :
         {std::pair{"title", &tags.title}, {"artist", &tags.artist}, {"album", &tags.album}})
        if (!value->empty())
            av_dict_set(&raw->metadata, key, value->c_str(), 0);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avio_open2(&raw->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    options = nullptr;
    if (opened < 0)
        return fail("The file could not be written (" + errorText(opened) + ").");
    // The movie's time scale is the sample rate, so the edit list that hides the encoder's
    // priming and padding ends on the exact last frame rather than the nearest millisecond.
    av_dict_set_int(&options, "movie_timescale", rate, 0);
    const int rc = avformat_write_header(raw, &options);
    av_dict_free(&options);
    if (rc < 0) {
        // The output is released before the file it refers to is removed.
        d->output.reset();
        std::filesystem::remove(path, ec);
        return fail("The file could not be written (" + errorText(rc) + ").");
    }
    return std::unique_ptr<AudioFileWriter>(new AudioFileWriter(std::move(d)));
}

bool AudioFileWriter::write(const float* const* channels, int64_t frames, std::string* error)
{
    if (d->finished)
        return d->fail(error, "The file is already finished.");
    if (d->format == Format::Mpeg4Aac) {
        if (!d->encoder->encodePlanar(channels, frames, d->rate, d->channels, d->handler(), error))
            return false;
    } else {
        // CAF holds the frames interleaved; in slices so a long list never doubles in memory.
        const int64_t slice = 8192;
        // A slice is at most 8192 * 64 channels * 4 bytes = 2097152 bytes, so its size fits the
        // int that writePacket() takes.
        for (int64_t done = 0; done < frames; done += slice) {
            const int64_t n = std::min(slice, frames - done);
            d->interleaved.resize(size_t(n) * d->channels);
            // Frame f of channel c lands at f * channels + c: in stereo, frame 3 of the right
            // channel is element 7.
            for (int64_t f = 0; f < n; ++f)
                for (int c = 0; c < d->channels; ++c)
                    d->interleaved[size_t(f) * d->channels + c] = channels[c][done + f];
            if (!d->writePacket(reinterpret_cast<const uint8_t*>(d->interleaved.data()),
                                int(d->interleaved.size() * sizeof(float)), d->framesWritten, n))
                break;
            d->framesWritten += n;
        }
    }
    // The encoder can succeed while its handler failed to write, so the stored error decides the
    // result for both formats. It is never cleared, so later writes fail too.
    return d->writeError.empty() || d->fail(error, d->writeError);
}

bool AudioFileWriter::finish(std::string* error)
{
    if (d->finished)
        return true;
    // Set first, so that neither a second call nor the destructor writes the trailer again.
    d->finished = true;
    std::string failure;
    // The encoder's last packets must be in the file before the trailer closes it. Later steps run
    // even after a failure, but only the first error is kept.
    if (d->encoder && !d->encoder->finish(d->handler(), &failure) && d->writeError.empty())
        d->writeError = failure;
    if (const int rc = av_write_trailer(d->output.get()); rc < 0 && d->writeError.empty())
        d->writeError = "The file could not be written (" + errorText(rc) + ").";
    // Closing flushes buffered bytes, so a write error can first show up here.
    if (d->output->pb && avio_closep(&d->output->pb) < 0 && d->writeError.empty())
        d->writeError = "The file could not be written completely.";
    return d->writeError.empty() || d->fail(error, d->writeError);
}

} // namespace quorvane::audio
