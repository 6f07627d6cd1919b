#include "audio/file/Decoder.h"

#include "audio/file/FFmpeg.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string_view>
#include <vector>

namespace quorvane::audio {

using namespace ffmpeg;

namespace {

// The demuxers of the formats the station plays; whatever probes as anything else (a text
// file, a picture, a playlist) is refused before any decoder sees it.
constexpr const char* kAudioDemuxers = "mp3,mov,aac,wav,w64,aiff,flac,caf";
// Frames decoded ahead of a seek target so decoders with memory (the MP3 bit reservoir, AAC's
// overlapping transform) have settled by the time the wanted frame comes out.
constexpr int64_t kCodecPreroll = 8192;
// Input frames the resampler is fed ahead of a seek target so its filter has settled.
constexpr int64_t kResamplerMargin = 512;
// Damaged packets skipped in a row before reading gives up with a decode error.
constexpr int kMaxBadPackets = 64;
// The MPEG frame index keeps the byte offset of every this many frames: a seek then decodes
// at most this many frames more, for an eighth of the memory.
constexpr int64_t kMpegIndexStride = 8;
// Bytes read at a time while the MPEG frame index is built.
constexpr size_t kMpegScanBlock = 1 << 20;

// What one MPEG audio frame header says: its length in bytes and the samples it holds.
struct MpegFrame {
    int bytes = 0;
    int samples = 0;
};

// The header bits every frame of one stream shares: sync, version, layer and sample rate.
constexpr uint32_t kMpegStreamBits = 0xfffe0c00;

uint32_t mpegHeaderWord(const uint8_t* h)
{
    return uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
}

// Nothing (0 bytes) for what is not a header one can step over without the stream's help
// (free-format bit rates, reserved values).
MpegFrame mpegFrame(uint32_t word)
{
    if ((word & 0xffe00000) != 0xffe00000)
        return {};
    const int version = int(word >> 19) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = 4 - (int(word >> 17) & 3);
    const int bitrateIndex = int(word >> 12) & 15;
    const int rateIndex = int(word >> 10) & 3;
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return {};
    static constexpr int kKbps[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 Layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 Layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 Layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2/2.5 Layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2/2.5 II, III
    };
    static constexpr int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int bitrate = 1000 * kKbps[mpeg1 ? layer - 1 : layer == 1 ? 3 : 4][bitrateIndex];
    const int padding = int(word >> 9) & 1;
    if (layer == 1)
        return {(12 * bitrate / rate + padding) * 4, 384};
    if (layer == 3 && !mpeg1)
        return {72 * bitrate / rate + padding, 576};
    return {144 * bitrate / rate + padding, 1152};
}

} // namespace

struct Decoder::Impl {
    enum class Step { Produced, End, Error, Missed };

    std::string path;
    std::string url;
    InputPtr format;
    CodecPtr codec;
    PacketPtr packet{av_packet_alloc()};
    FramePtr frame{av_frame_alloc()};
    SwrPtr swr;
    int stream = -1;
    AVRational timeBase{1, 1};

    int fileRate = 0;
    int fileChannels = 0;
    int askedRate = 0;
    int outRate = 0;
    int outChannels = 0;
    // fileRate : outRate in lowest terms. Input frame k·ratioIn maps exactly onto output frame
    // k·ratioOut, so a resampler started there reproduces the phase of a run from the start.
    int64_t ratioIn = 1;
    int64_t ratioOut = 1;
    int64_t estimated = 0;

    // The first audible frame on the stream's timeline, in file frames; unknown until the
    // first frame is decoded.
    int64_t originPts = AV_NOPTS_VALUE;
    // The next decoded input frame, counted from the first audible frame.
    bool inPosKnown = true;
    int64_t inPos = 0;
    int64_t inSkipUntil = 0;
    // MPEG-4 files record where the audio ends; frames past it are the encoder's padding.
    int64_t inLimit = INT64_MAX;
    // The output frame the resampler hands out next, and the first one read() may see.
    int64_t outNext = 0;
    int64_t outSkipUntil = 0;

    std::vector<float> pending; // interleaved output frames not yet read
    size_t pendingFrom = 0;
    bool finished = false;
    bool failed = false;
    int badPackets = 0;

    // Where the MPEG audio frames sit in the file, so a seek deep into a long MP3 goes straight
    // to a frame rather than the demuxer reading every packet before it. Anchored on the first
    // packet the demuxer hands out (frame k starts at firstDts + k·frameDuration, the way the
    // demuxer counts) and extended on each seek that needs frames further on.
    struct MpegIndex {
        int64_t firstPos = -1; // -1: not an MPEG stream, or one whose frames can't be stepped over
        int64_t firstDts = 0;
        int64_t frameDuration = 0; // in the stream's time base
        uint32_t streamBits = 0;
        std::vector<int64_t> offsets; // of frames 0, stride, 2·stride, …
        int64_t scanned = 0;          // frames stepped over so far
        int64_t scanPos = 0;          // the byte offset of frame `scanned`
        bool ended = false;           // the frames stop being plain MPEG audio at scanPos
    } mpeg;
    bool sawFirstPacket = false;

    int swrRate = 0;
    int swrFormat = AV_SAMPLE_FMT_NONE;
    AVChannelLayout swrLayout{};

    ~Impl() { av_channel_layout_uninit(&swrLayout); }

    int64_t pendingFrames() const { return int64_t(pending.size() - pendingFrom) / outChannels; }
    int64_t position() const { return std::max(outSkipUntil, outNext - pendingFrames()); }

    bool openFile(std::string* error)
    {
        auto fail = [&](const char* text) {
            if (error)
                *error = text;
            return false;
        };
        format.reset();
        codec.reset();
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        av_dict_set(&options, "format_whitelist", kAudioDemuxers, 0);
        AVFormatContext* raw = nullptr;
        const int opened = avformat_open_input(&raw, url.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (opened < 0)
            return fail("The file is not an audio file that can be read.");
        format.reset(raw);
        if (avformat_find_stream_info(raw, nullptr) < 0)
            return fail("The file is damaged or is not an audio file.");
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream == AVERROR_DECODER_NOT_FOUND)
            return fail("The file's audio format is not supported.");
        if (stream < 0)
            return fail("The file holds no audio.");
        for (unsigned i = 0; i < raw->nb_streams; ++i) {
            const AVStream* s = raw->streams[i];
            if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
                return fail("The file is a video, not an audio file.");
        }
        for (unsigned i = 0; i < raw->nb_streams; ++i)
            if (int(i) != stream)
                raw->streams[i]->discard = AVDISCARD_ALL;
        AVStream* st = raw->streams[stream];
        timeBase = st->time_base;
        codec.reset(avcodec_alloc_context3(decoder));
        if (!codec || avcodec_parameters_to_context(codec.get(), st->codecpar) < 0)
            return fail("The file's audio format is not supported.");
        codec->pkt_timebase = st->time_base;
        codec->thread_count = 1;
        if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
            return fail("The file's audio format is not supported.");
        if (codec->sample_rate <= 0 || codec->ch_layout.nb_channels <= 0)
            return fail("The file is damaged or is not an audio file.");
        return true;
    }

    void setFileFormat(int rate, int channels)
    {
        fileRate = rate;
        fileChannels = channels;
        outRate = askedRate > 0 ? askedRate : rate;
        const int64_t g = std::gcd(int64_t(fileRate), int64_t(outRate));
        ratioIn = fileRate / g;
        ratioOut = outRate / g;
    }

    int64_t toFileFrames(int64_t pts) const { return av_rescale_q(pts, timeBase, AVRational{1, fileRate}); }

    // Back to the first frame by opening the file again: the only way every demuxer hands
    // out its encoder-delay information once more.
    bool restart()
    {
        if (!openFile(nullptr))
            return false;
        inPos = 0;
        inPosKnown = true;
        finished = false;
        badPackets = 0;
        return true;
    }

    void anchorMpegIndex(const AVPacket& p)
    {
        sawFirstPacket = true;
        if (std::string_view(format->iformat->name) != "mp3" || p.pos < 0 || p.dts == AV_NOPTS_VALUE ||
            p.size < 4)
            return;
        const uint32_t word = mpegHeaderWord(p.data);
        const MpegFrame f = mpegFrame(word);
        // Only when the demuxer's packets are exactly the frames the headers describe.
        if (f.bytes != p.size || p.duration <= 0 ||
            p.duration != av_rescale_q(f.samples, AVRational{1, codec->sample_rate}, timeBase))
            return;
        mpeg.firstPos = p.pos;
        mpeg.firstDts = p.dts;
        mpeg.frameDuration = p.duration;
        mpeg.streamBits = word & kMpegStreamBits;
        mpeg.scanPos = p.pos;
    }

    // Steps over frame headers until the index holds frame `k`; false when the frames stop
    // being plain MPEG audio before it (damage, a tag, the end of the file).
    bool indexMpegFramesTo(int64_t k)
    {
        if (mpeg.scanned > k)
            return true;
        if (mpeg.firstPos < 0 || mpeg.ended)
            return false;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
        if (!file)
            return false;
        std::vector<uint8_t> block(kMpegScanBlock);
        int64_t blockPos = 0;
        int64_t blockEnd = 0;
        while (mpeg.scanned <= k) {
            if (mpeg.scanPos < blockPos || mpeg.scanPos + 4 > blockEnd) {
                blockPos = mpeg.scanPos;
                blockEnd = blockPos;
                if (fseeko(file.get(), blockPos, SEEK_SET) == 0)
                    blockEnd += int64_t(std::fread(block.data(), 1, block.size(), file.get()));
                if (mpeg.scanPos + 4 > blockEnd) {
                    mpeg.ended = true;
                    return false;
                }
            }
            const uint32_t word = mpegHeaderWord(block.data() + (mpeg.scanPos - blockPos));
            const MpegFrame f = mpegFrame(word);
            if (f.bytes == 0 || (word & kMpegStreamBits) != mpeg.streamBits) {
                mpeg.ended = true;
                return false;
            }
            if (mpeg.scanned % kMpegIndexStride == 0)
                mpeg.offsets.push_back(mpeg.scanPos);
            mpeg.scanPos += f.bytes;
            ++mpeg.scanned;
        }
        return true;
    }

    // For an MPEG stream: gives the demuxer an exact index entry at an indexed frame at or
    // before `ts`, so the seek lands there at once, and returns that frame's time stamp;
    // `ts` itself when the index can't reach it.
    int64_t mpegSeekPoint(int64_t ts)
    {
        if (mpeg.firstPos < 0 || ts < mpeg.firstDts)
            return ts;
        const int64_t k = (ts - mpeg.firstDts) / mpeg.frameDuration / kMpegIndexStride * kMpegIndexStride;
        if (!indexMpegFramesTo(k))
            return ts;
        const int64_t dts = mpeg.firstDts + k * mpeg.frameDuration;
        const int64_t pos = mpeg.offsets[size_t(k / kMpegIndexStride)];
        if (av_add_index_entry(format->streams[stream], pos, dts, 0, 0, AVINDEX_KEYFRAME) < 0)
            return ts;
        return dts;
    }

    bool seekDemuxer(int64_t inFrame)
    {
        const int64_t ts =
            mpegSeekPoint(av_rescale_q(originPts + inFrame, AVRational{1, fileRate}, timeBase));
        if (av_seek_frame(format.get(), stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(codec.get());
        inPosKnown = false;
        finished = false;
        badPackets = 0;
        return true;
    }

    bool ensureResampler(const AVFrame* f)
    {
        // The header may claim one rate and the frames bring another.
        if (f->sample_rate != outRate && !isConvertibleRate(f->sample_rate))
            return false;
        const bool sameLayout = av_channel_layout_compare(&swrLayout, &f->ch_layout) == 0;
        if (swr && swrRate == f->sample_rate && swrFormat == f->format && sameLayout)
            return true;
        swr.reset();
        av_channel_layout_uninit(&swrLayout);
        if (av_channel_layout_copy(&swrLayout, &f->ch_layout) < 0)
            return false;
        swr = makeResampler(f->ch_layout, AVSampleFormat(f->format), f->sample_rate, outChannels,
                            AV_SAMPLE_FMT_FLT, outRate);
        if (!swr)
            return false;
        swrRate = f->sample_rate;
        swrFormat = f->format;
        return true;
    }

    // Resamples `count` input frames (nullptr flushes the resampler) onto `pending`, leaving
    // out the output frames before outSkipUntil.
    bool convert(const uint8_t** in, int count)
    {
        if (pendingFrom == pending.size()) {
            pending.clear();
            pendingFrom = 0;
        }
        const int room = swr_get_out_samples(swr.get(), count);
        if (room < 0)
            return false;
        const size_t base = pending.size();
        pending.resize(base + size_t(room) * outChannels);
        auto* out = reinterpret_cast<uint8_t*>(pending.data() + base);
        const int got = swr_convert(swr.get(), &out, room, in, count);
        if (got < 0)
            return false;
        pending.resize(base + size_t(got) * outChannels);
        const int64_t drop = std::clamp<int64_t>(outSkipUntil - outNext, 0, got);
        pending.erase(pending.begin() + base, pending.begin() + base + drop * outChannels);
        outNext += got;
        return true;
    }

    Step takeFrame()
    {
        AVFrame* f = frame.get();
        const int64_t pts = f->best_effort_timestamp;
        if (originPts == AV_NOPTS_VALUE) {
            setFileFormat(f->sample_rate, f->ch_layout.nb_channels);
            originPts = pts == AV_NOPTS_VALUE ? 0 : toFileFrames(pts);
            inPos = 0;
            inPosKnown = true;
            const AVStream* st = format->streams[stream];
            if (std::string_view(format->iformat->name).substr(0, 3) == "mov" && st->duration > 0) {
                const int64_t startPts = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
                inLimit = toFileFrames(startPts + st->duration) - originPts;
            }
        } else if (!inPosKnown) {
            // The first frame after a demuxer seek says where it landed; one that landed past
            // the wanted frame, or cannot tell, sends us back to the start.
            if (pts == AV_NOPTS_VALUE)
                return Step::Missed;
            inPos = toFileFrames(pts) - originPts;
            inPosKnown = true;
            if (inPos > inSkipUntil)
                return Step::Missed;
        }
        const int n = int(std::clamp<int64_t>(inLimit - inPos, 0, f->nb_samples));
        const int skip = int(std::clamp<int64_t>(inSkipUntil - inPos, 0, n));
        inPos += n;
        if (skip == n)
            return Step::Produced;
        if (!ensureResampler(f))
            return Step::Error;
        const uint8_t* in[AV_NUM_DATA_POINTERS] = {};
        const auto sampleFormat = AVSampleFormat(f->format);
        const int bytes = av_get_bytes_per_sample(sampleFormat);
        if (av_sample_fmt_is_planar(sampleFormat)) {
            if (f->ch_layout.nb_channels > AV_NUM_DATA_POINTERS)
                return Step::Error;
            for (int c = 0; c < f->ch_layout.nb_channels; ++c)
                in[c] = f->extended_data[c] + size_t(skip) * bytes;
        } else {
            in[0] = f->extended_data[0] + size_t(skip) * bytes * f->ch_layout.nb_channels;
        }
        return convert(in, n - skip) ? Step::Produced : Step::Error;
    }

    // Decodes until at least one frame is pending or the file ends.
    Step decodeMore()
    {
        if (finished)
            return Step::End;
        for (;;) {
            int rc = avcodec_receive_frame(codec.get(), frame.get());
            if (rc == 0) {
                badPackets = 0;
                const Step step = takeFrame();
                av_frame_unref(frame.get());
                if (step != Step::Produced || pendingFrames() > 0)
                    return step;
                continue;
            }
            if (rc == AVERROR_EOF) {
                finished = true;
                if (swr && !convert(nullptr, 0))
                    return Step::Error;
                return pendingFrames() > 0 ? Step::Produced : Step::End;
            }
            if (rc != AVERROR(EAGAIN)) {
                if (++badPackets > kMaxBadPackets)
                    return Step::Error;
                continue;
            }
            rc = av_read_frame(format.get(), packet.get());
            if (rc == AVERROR_EOF || (rc < 0 && format->pb && avio_feof(format->pb))) {
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            if (rc < 0)
                return Step::Error;
            if (packet->stream_index == stream) {
                if (!sawFirstPacket)
                    anchorMpegIndex(*packet);
                // A damaged packet is skipped: the station plays on through a glitch.
                rc = avcodec_send_packet(codec.get(), packet.get());
                if (rc < 0 && rc != AVERROR(EAGAIN) && ++badPackets > kMaxBadPackets) {
                    av_packet_unref(packet.get());
                    return Step::Error;
                }
            }
            av_packet_unref(packet.get());
        }
    }

    // Decodes until a frame is pending; false at the end of the file or on an error.
    bool fill()
    {
        while (pendingFrames() == 0) {
            if (failed)
                return false;
            switch (decodeMore()) {
            case Step::Produced:
                break;
            case Step::End:
                return false;
            case Step::Error:
                failed = true;
                return false;
            case Step::Missed:
                if (!restart()) {
                    failed = true;
                    return false;
                }
                break;
            }
        }
        return true;
    }

    void reposition(int64_t target)
    {
        const int64_t inTarget = target * ratioIn / ratioOut;
        const int64_t k = std::max<int64_t>(0, (inTarget - kResamplerMargin) / ratioIn);
        const int64_t start = k * ratioIn;
        const int64_t preroll = std::max<int64_t>(kCodecPreroll, fileRate / 4);
        if (start - preroll <= 0 || !seekDemuxer(start - preroll)) {
            if (!restart()) {
                failed = true;
                return;
            }
        }
        inSkipUntil = start;
        outNext = k * ratioOut;
        outSkipUntil = target;
        pending.clear();
        pendingFrom = 0;
        swr.reset();
    }
};

Decoder::Decoder(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Decoder::~Decoder() = default;

std::unique_ptr<Decoder> Decoder::open(const std::string& path, int outputRate, int outputChannels,
                                       std::string* error)
{
    quietLogging();
    auto fail = [&](const char* text) -> std::unique_ptr<Decoder> {
        if (error)
            *error = text;
        return nullptr;
    };
    if (path.empty())
        return fail("No file was given.");
    if (path.find("://") != std::string::npos)
        return fail("Only files on this computer can be played.");
    if (outputRate < 0 || outputChannels < 0 || outputChannels > 64)
        return fail("The asked output format is not valid.");
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status))
        return fail("The file could not be found.");
    if (std::filesystem::is_directory(status))
        return fail("That is a folder, not an audio file.");
    if (!std::filesystem::is_regular_file(status))
        return fail("That is not an ordinary file.");

    auto impl = std::make_unique<Impl>();
    // "file:" keeps a colon in the file's name from being taken for a protocol.
    impl->path = std::filesystem::absolute(path, ec).string();
    impl->url = "file:" + impl->path;
    impl->askedRate = outputRate;
    if (!impl->openFile(error))
        return nullptr;
    impl->setFileFormat(impl->codec->sample_rate, impl->codec->ch_layout.nb_channels);
    impl->outChannels = outputChannels > 0 ? outputChannels : impl->fileChannels;
    // Refused before the first frames are decoded, which is where the conversion would stall.
    if (impl->outRate != impl->fileRate && !isConvertibleRate(impl->fileRate))
        return fail("The file's sample rate is outside 8 to 384 kHz.");
    // Decoding the first frames now learns the real format and tells a file that only looks
    // like audio at once, not in the middle of playing it.
    if (!impl->fill() && impl->failed)
        return fail("The file is damaged and cannot be played.");

    const AVStream* st = impl->format->streams[impl->stream];
    double seconds = 0;
    if (st->duration > 0)
        seconds = st->duration * av_q2d(st->time_base);
    else if (impl->format->duration > 0)
        seconds = impl->format->duration / double(AV_TIME_BASE);
    impl->estimated = int64_t(seconds * impl->outRate + 0.5);
    return std::unique_ptr<Decoder>(new Decoder(std::move(impl)));
}

int Decoder::fileRate() const
{
    return d->fileRate;
}
int Decoder::fileChannels() const
{
    return d->fileChannels;
}
int Decoder::rate() const
{
    return d->outRate;
}
int Decoder::channels() const
{
    return d->outChannels;
}
int64_t Decoder::estimatedFrames() const
{
    return d->estimated;
}

bool Decoder::seekToFrame(int64_t frame)
{
    if (d->failed)
        return false;
    frame = std::max<int64_t>(frame, 0);
    const int64_t current = d->position();
    if (frame >= current && frame - current <= 2 * int64_t(d->outRate)) {
        // Close ahead: decoding on is cheaper than a seek.
        const int64_t drop = std::min(frame - current, d->pendingFrames());
        d->pendingFrom += size_t(drop) * d->outChannels;
        d->outSkipUntil = frame;
    } else {
        d->reposition(frame);
    }
    return d->fill();
}

int64_t Decoder::read(float* interleaved, int64_t frames)
{
    int64_t written = 0;
    while (written < frames) {
        if (!d->fill()) {
            if (d->failed && written == 0)
                return -1;
            break;
        }
        const int64_t n = std::min(frames - written, d->pendingFrames());
        const float* from = d->pending.data() + d->pendingFrom;
        std::copy(from, from + n * d->outChannels, interleaved + written * d->outChannels);
        d->pendingFrom += size_t(n) * d->outChannels;
        written += n;
    }
    return written;
}

std::string Decoder::tag(const std::string& key) const
{
    auto lookup = [&](const char* name) -> std::string {
        const AVDictionary* sources[] = {d->format->metadata, d->format->streams[d->stream]->metadata};
        for (const AVDictionary* dict : sources)
            // As stored: blanks a tagger left around a name are the file's own text.
            if (const AVDictionaryEntry* e = av_dict_get(dict, name, nullptr, 0); e && e->value && *e->value)
                return e->value;
        return {};
    };
    std::string value = lookup(key.c_str());
    // AIFF names the artist "author".
    if (value.empty() && key == "artist")
        value = lookup("author");
    return value;
}

} // namespace quorvane::audio
