#pragma once

#include "audio/graph/Tap.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quorvane {

namespace audio {
class AacPacketEncoder;
}

/// Turns the station output into AAC-LC packets for one live source connection. The output
/// format is fixed when the encoder is made (a rate of the ADTS table, stereo); every
/// buffer is resampled to it, so a change of the output device's rate never changes the
/// stream's speed or what its headers say. encode() runs on the engine's tap thread.
class AACEncoder {
public:
    using PacketHandler = std::function<void(const QByteArray& packet, int64_t framePosition)>;

    /// Bit rates the encoder accepts, in kbit/s.
    static constexpr int64_t kMinKbps = 8;
    static constexpr int64_t kMaxKbps = 320;
    static constexpr int kFramesPerPacket = 1024;

    /// Why a stream of `kbps` kbit/s cannot be encoded, or nothing when it can.
    static std::optional<QString> checkKbps(int64_t kbps);

    /// `bitrate` in bit/s; `sampleRate` is the wanted output rate, used when it is in the
    /// ADTS table (48000 otherwise).
    AACEncoder(int64_t bitrate, double sampleRate);
    ~AACEncoder();
    AACEncoder(const AACEncoder&) = delete;
    AACEncoder& operator=(const AACEncoder&) = delete;

    /// Why the encoder could not be made (a bit rate out of range or refused), or nothing
    /// when it is ready. A refused encoder encodes nothing.
    const std::optional<QString>& error() const { return m_error; }

    /// Set once before buffers arrive. Called during encode(), with the encoder's lock held, on
    /// the encoder's feed thread for every packet: a plain call where a queued signal would
    /// copy each packet through the event loop.
    void setOnPacket(PacketHandler handler) { m_onPacket = std::move(handler); }

    int64_t bitrate() const { return m_bitrate; }
    double sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }

    /// Encodes one block of any rate and channel count; packets leave through the handler.
    /// Tap thread; takes the encoder's lock.
    void encode(const audio::Tap::Block& pcm);

    /// One packet of this encoder in its ADTS frame.
    QByteArray adts(const QByteArray& packet) const;

private:
    const int64_t m_bitrate;
    double m_sampleRate = 48000;
    int m_channels = 2;
    std::optional<QString> m_error;
    PacketHandler m_onPacket;

    std::mutex m_lock;
    std::unique_ptr<audio::AacPacketEncoder> m_encoder;
    int64_t m_framesEncoded = 0;
};

} // namespace quorvane
