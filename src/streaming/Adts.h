#pragma once

#include <QByteArray>

#include <optional>

namespace quorvane {

/// The 7-byte ADTS header that carries each raw AAC-LC packet on a source connection
/// (MPEG-4, no CRC, variable bit rate, one raw data block per frame).
namespace Adts {
/// The sampling-frequency index of an exact rate of the standard table (96000 … 8000 Hz),
/// or nothing for any other rate.
std::optional<int> frequencyIndex(double sampleRate);
/// The longest packet a frame can carry: the frame length field has 13 bits.
inline constexpr int kMaxPacketBytes = 8191 - 7;
/// The header followed by the packet. Empty when the header could not tell the truth about
/// the packet (a rate outside the table, 0 or more than 7 channels, an oversized packet):
/// such a frame is dropped rather than sent with a wrong label.
QByteArray frame(const QByteArray& packet, double sampleRate, int channels);
} // namespace Adts

} // namespace quorvane
