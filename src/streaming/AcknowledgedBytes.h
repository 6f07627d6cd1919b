#pragma once

#include <QtGlobal>

#include <optional>

namespace quorvane {

/// What the peer of one socket has acknowledged of the bytes written to it: those handed to
/// the system, less those the system's send queue still holds unacknowledged. Qt's own count
/// says only that the system took the bytes, and the system's buffers take megabytes from a
/// peer before anything backs up in Qt, so a reader that stopped shows only here, and a slow
/// reader behind a full buffer shows its progress only here. The socket's thread.
class AcknowledgedBytes {
public:
    /// Bytes that reached the system (what Qt reports written: the ciphertext for TLS).
    void handedToSystem(qint64 bytes) { m_toSystem += bytes; }

    struct Sample {
        /// Bytes in the system's send queue that the peer has not acknowledged.
        qint64 unacknowledged = 0;
        /// The peer acknowledged bytes since the last sample.
        bool progressed = false;
    };
    /// Looks at the send queue of the socket `descriptor`; nothing when the system cannot
    /// say (the socket is closed).
    std::optional<Sample> sample(qintptr descriptor);

private:
    qint64 m_toSystem = 0;
    qint64 m_acknowledged = 0;
};

} // namespace quorvane
