/*
 * Builds ADTS frames by packing the rate index, channel count and frame length into seven header
 * bytes.
 */
#include "streaming/Adts.h"

namespace quorvane::Adts {

std::optional<int> frequencyIndex(double sampleRate)
{
    static constexpr double kRates[] = {96000, 88200, 64000, 48000, 44100, 32000,
                                        24000, 22050, 16000, 12000, 11025, 8000};
    for (int i = 0; i < 12; ++i)
        if (kRates[i] == sampleRate)
            return i;
    return std::nullopt;
}

QByteArray frame(const QByteArray& packet, double sampleRate, int channels)
{
    const auto index = frequencyIndex(sampleRate);
    if (!index || channels < 1 || channels > 7 || packet.size() > kMaxPacketBytes)
        return {};
    // The length field counts the header too: a 300-byte packet gives 307.
    const int length = int(packet.size()) + 7;
    QByteArray out;
    out.reserve(length);
    out.append(char(0xFF));
    out.append(char(0xF1));
    // For 48000 Hz (index 3) in stereo this byte is 0x4C; the channel count's low two bits open
    // the next byte.
    out.append(char(0x40 | (*index << 2) | (channels >> 2)));
    out.append(char(((channels & 3) << 6) | (length >> 11)));
    out.append(char((length >> 3) & 0xFF));
    out.append(char(((length & 7) << 5) | 0x1F));
    out.append(char(0xFC));
    out.append(packet);
    return out;
}

} // namespace quorvane::Adts
