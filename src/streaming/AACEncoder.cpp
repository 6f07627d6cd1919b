/*
 * Encodes blocks of station PCM through AacPacketEncoder and frames packets as ADTS on request.
 * The constructor settles the rate and bit rate; after a refusal m_encoder stays null and encode()
 * returns at once. Packets leave synchronously inside encode().
 */
#include "streaming/AACEncoder.h"

#include "streaming/Adts.h"
#include "audio/file/AacPacketEncoder.h"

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
    if (Adts::frequencyIndex(sampleRate))
        m_sampleRate = sampleRate;
    // Whole kbit/s are checked, rounded down: 7999 bit/s counts as 7 and is refused, 8000 passes.
    if (auto refusal = checkKbps(bitrate / 1000)) {
        m_error = refusal;
        return;
    }
    std::string error;
    m_encoder = audio::AacPacketEncoder::create(int(m_sampleRate), m_channels, bitrate, &error);
    if (!m_encoder)
        m_error = QString::fromStdString(error);
}

AACEncoder::~AACEncoder() = default;

void AACEncoder::encode(const audio::Tap::Block& pcm)
{
    std::lock_guard g(m_lock);
    if (!m_encoder || pcm.frames <= 0 || pcm.channelCount <= 0 || pcm.sampleRate < 1000 ||
        pcm.sampleRate > 768000)
        return;
    // The usual layouts are mixed down to stereo; beyond eight channels only the first
    // eight take part.
    const int channels = std::min(pcm.channelCount, 8);
    m_encoder->encodePlanar(pcm.channels, pcm.frames, int(pcm.sampleRate), channels,
                            [this](const audio::AacPacketEncoder::Packet& p) {
                                // m_lock is held here and is not recursive, so the handler must
                                // not call encode() on this encoder.
                                const QByteArray bytes(reinterpret_cast<const char*>(p.data), p.size);
                                if (m_onPacket)
                                    m_onPacket(bytes, m_framesEncoded);
                                // Positions count output frames, not input frames: successive
                                // packets start at 0, 1024, 2048.
                                m_framesEncoded += kFramesPerPacket;
                            });
}

QByteArray AACEncoder::adts(const QByteArray& packet) const
{
    return Adts::frame(packet, m_sampleRate, m_channels);
}

} // namespace quorvane
