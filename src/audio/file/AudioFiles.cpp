/*
 * Reads a time range of an audio file into one float list per channel, and writes such lists out
 * as AAC or CAF. Reading decodes in slices, gathers the channels and resamples the result in one
 * go if the caller wants another rate. Writing checks the lists and feeds them to an
 * AudioFileWriter in chunks. Failures leave as exceptions: FileError carries a text about the
 * file, Failure one of the fixed FXError cases.
 */
#include "audio/file/AudioFiles.h"

#include "audio/file/AudioFileWriter.h"
#include "audio/file/Decoder.h"
#include "audio/file/FFmpeg.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace quorvane::audio {

using namespace ffmpeg;
using VoiceFX::Failure;
using VoiceFX::FXError;

namespace VoiceFX {

const char* description(FXError error)
{
    switch (error) {
    case FXError::unreadable:
        return "Couldn't read the recording.";
    case FXError::empty:
        return "The recording is empty.";
    case FXError::renderFailed:
        return "Processing failed while rendering.";
    }
    return "";
}

} // namespace VoiceFX

namespace {

// The longest window one read holds: 2^32 - 1 frames.
constexpr int64_t kMaxWindow = std::numeric_limits<uint32_t>::max();
constexpr int64_t kReadSlice = 65536;
constexpr int64_t kWriteChunk = 8192;

// Converts whole lists in a single call, so the frame counts must fit an int. The caller must pass
// at least one channel, as in[0] is read unchecked.
ChannelSamples resampled(const ChannelSamples& in, int fromRate, double toRate)
{
    const int channels = int(in.size());
    const int64_t frames = int64_t(in[0].size());
    if (!std::isfinite(toRate) || toRate < 1 || toRate > 768000 || frames > std::numeric_limits<int>::max())
        throw Failure(FXError::unreadable);
    const int outRate = int(std::lround(toRate));
    AVChannelLayout layout = defaultLayout(channels);
    SwrPtr swr = makeResampler(layout, AV_SAMPLE_FMT_FLTP, fromRate, channels, AV_SAMPLE_FMT_FLTP, outRate);
    av_channel_layout_uninit(&layout);
    if (!swr)
        throw Failure(FXError::unreadable);

    // The exact length the result should have: 22050 frames from 44100 to 48000 Hz become 24000.
    const int64_t wanted = int64_t(std::llround(double(frames) * outRate / fromRate));
    if (wanted > kMaxWindow || wanted > std::numeric_limits<int>::max() - 8192)
        throw Failure(FXError::renderFailed); // no buffer that large can be made
    // The estimate gets 4096 frames of slack, so that both the main output and the flushed tail
    // fit in one buffer.
    const int room = swr_get_out_samples(swr.get(), int(frames)) + 4096;
    if (room <= 0)
        throw Failure(FXError::renderFailed);
    const auto count = size_t(channels);
    ChannelSamples out(count, std::vector<float>(size_t(room)));
    std::vector<const uint8_t*> src(count);
    std::vector<uint8_t*> dst(count);
    for (int c = 0; c < channels; ++c) {
        src[size_t(c)] = reinterpret_cast<const uint8_t*>(in[size_t(c)].data());
        dst[size_t(c)] = reinterpret_cast<uint8_t*>(out[size_t(c)].data());
    }
    const int got = swr_convert(swr.get(), dst.data(), room, src.data(), int(frames));
    if (got < 0)
        throw Failure(FXError::renderFailed);
    // The resampler's filter holds the last frames back until it is flushed.
    for (int c = 0; c < channels; ++c)
        dst[size_t(c)] = reinterpret_cast<uint8_t*>(out[size_t(c)].data() + got);
    const int tail = swr_convert(swr.get(), dst.data(), room - got, nullptr, 0);
    if (tail < 0)
        throw Failure(FXError::renderFailed);
    // Cuts surplus frames or fills up with zeros, so that the length depends only on the two rates
    // and not on the resampler's filter.
    for (auto& list : out)
        list.resize(size_t(wanted));
    return out;
}

// Lists of unequal length are refused as well, since write() takes channel 0's length for all
// channels and would read past a shorter one.
void checkLists(const ChannelSamples& channels)
{
    if (channels.empty() || channels[0].empty())
        throw Failure(FXError::empty);
    for (const auto& list : channels)
        if (list.size() != channels[0].size())
            throw Failure(FXError::empty);
}

void write(const ChannelSamples& channels, double sampleRate, const std::string& path,
           AudioFileWriter::Format format, int64_t bitRate)
{
    checkLists(channels);
    if (!std::isfinite(sampleRate) || sampleRate < 1 || sampleRate > 768000)
        throw FileError("The sample rate " + std::to_string(sampleRate) + " Hz cannot be written.");
    std::string error;
    // The file's rate is a whole number, so 44099.6 Hz is written as 44100.
    auto writer = AudioFileWriter::create(path, format, int(std::lround(sampleRate)), int(channels.size()),
                                          bitRate, &error);
    if (!writer)
        throw FileError(error);
    const int64_t length = int64_t(channels[0].size());
    std::vector<const float*> chunk(channels.size());
    for (int64_t offset = 0; offset < length; offset += kWriteChunk) {
        const int64_t n = std::min(kWriteChunk, length - offset);
        for (size_t c = 0; c < channels.size(); ++c)
            chunk[c] = channels[c].data() + offset;
        if (!writer->write(chunk.data(), n, &error))
            throw FileError(error);
    }
    // Called here rather than left to the destructor, so that an error in the trailer or on
    // closing reaches the caller.
    if (!writer->finish(&error))
        throw FileError(error);
}

} // namespace

// `start` and `end` are in seconds; a negative start counts as 0, and an end of 0 or less means up
// to the end of the file. The result may be shorter than the range when the file ends first.
ChannelSamples AudioFiles::read(const std::string& path, double start, double end, double rate)
{
    std::string error;
    auto decoder = Decoder::open(path, 0, 0, &error);
    if (!decoder)
        throw FileError(error);
    const int fileRate = decoder->rate();
    const int channels = decoder->channels();
    const int64_t first = int64_t(std::floor(fileRate * std::max(start, 0.0)));
    int64_t last = std::numeric_limits<int64_t>::max();
    if (end > 0)
        last = int64_t(std::floor(end * fileRate));
    // Both ends are rounded down to frames, so a range within one frame is empty: at 44100 Hz, 1.0
    // to 1.00001 s gives 44100 for both.
    if (last - first < 1)
        throw Failure(FXError::empty);
    const int64_t window = last - first;
    if (first > 0)
        decoder->seekToFrame(first);

    ChannelSamples out(static_cast<size_t>(channels));
    std::vector<float> block(size_t(kReadSlice) * channels);
    int64_t frames = 0;
    try {
        while (frames < window) {
            const int64_t n = decoder->read(block.data(), std::min(kReadSlice, window - frames));
            if (n < 0)
                throw FileError("The file is damaged and cannot be read.");
            if (n == 0)
                break;
            if (frames + n > kMaxWindow)
                throw Failure(FXError::empty);
            // Splits the interleaved block into the channel lists.
            for (int c = 0; c < channels; ++c) {
                auto& list = out[size_t(c)];
                for (int64_t f = 0; f < n; ++f)
                    list.push_back(block[size_t(f) * channels + c]);
            }
            frames += n;
        }
    } catch (const std::bad_alloc&) {
        // A range too large for memory is reported the same way as one above kMaxWindow.
        throw Failure(FXError::empty);
    }
    if (frames < 1)
        throw Failure(FXError::empty);
    // Rates within half a hertz count as equal, and the samples are returned as decoded.
    if (std::fabs(fileRate - rate) > 0.5)
        return resampled(out, fileRate, rate);
    return out;
}

void AudioFiles::writeAAC(const ChannelSamples& channels, double sampleRate, const std::string& path)
{
    // AacPacketEncoder allows 6 * rate bit/s per channel, so mono at 128000 needs at least 21334
    // Hz and stereo at 192000 at least 16000 Hz; lower rates end in a FileError.
    write(channels, sampleRate, path, AudioFileWriter::Format::Mpeg4Aac,
          channels.size() == 1 ? 128000 : 192000);
}

void AudioFiles::writeCAF(const ChannelSamples& channels, double sampleRate, const std::string& path)
{
    write(channels, sampleRate, path, AudioFileWriter::Format::CafFloat, 0);
}

} // namespace quorvane::audio
