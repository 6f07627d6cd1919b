#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AVCodecParameters;

namespace quorvane::audio {

/// Encodes float PCM into raw AAC-LC packets (no ADTS header, no container) at one output
/// format fixed when it is made. Input may come at any rate and channel count and may change
/// between calls: every buffer is resampled to the output format, so a change of the input
/// rate never changes the speed of what comes out.
///
/// Thread contract: one instance is used by one thread at a time (an encoder thread or a tap
/// thread; it allocates, so never the render thread). Packets leave through the handler during
/// the call, on the calling thread.
class AacPacketEncoder {
public:
    static constexpr int kFrameSize = 1024; // frames per AAC packet

    /// One packet. `position` is its first frame in the output format; the encoder's priming
    /// makes the first position negative (-encoderDelay()).
    struct Packet {
        const uint8_t* data;
        int size;
        int64_t position;
        int64_t duration;
    };
    using PacketHandler = std::function<void(const Packet&)>;

    /// An encoder for `rate` Hz, `channels` channels at `bitRate` bit/s. On a refused format
    /// or a bit rate AAC cannot carry: nullptr and a plain-English *error. `fastSearch` picks
    /// the encoder's quicker quantiser search: about three times faster at a small cost in
    /// quality, for files made in bulk rather than streamed.
    static std::unique_ptr<AacPacketEncoder> create(int rate, int channels, int64_t bitRate,
                                                    std::string* error = nullptr, bool fastSearch = false);
    ~AacPacketEncoder();
    AacPacketEncoder(const AacPacketEncoder&) = delete;
    AacPacketEncoder& operator=(const AacPacketEncoder&) = delete;

    int rate() const;
    int channels() const;
    int64_t bitRate() const;
    /// Priming frames the encoder puts before the first input frame.
    int encoderDelay() const;
    /// The AudioSpecificConfig that containers carry for this stream.
    std::vector<uint8_t> audioSpecificConfig() const;

    /// Encodes `frames` interleaved frames of `inputChannels` channels at `inputRate` Hz.
    bool encodeInterleaved(const float* samples, int64_t frames, int inputRate, int inputChannels,
                           const PacketHandler& onPacket, std::string* error = nullptr);
    /// The same with one array per channel.
    bool encodePlanar(const float* const* channels, int64_t frames, int inputRate, int inputChannels,
                      const PacketHandler& onPacket, std::string* error = nullptr);
    /// Encodes what is still held back and the encoder's tail. Nothing may follow.
    bool finish(const PacketHandler& onPacket, std::string* error = nullptr);

    /// Writes the stream's codec parameters for a muxer in this folder.
    bool copyParameters(AVCodecParameters* to) const;

private:
    struct Impl;
    explicit AacPacketEncoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace quorvane::audio
