/*
 * Measures a peer's progress as the running total handed to the system minus what SIOCOUTQ still
 * reports queued.
 */
#include "streaming/AcknowledgedBytes.h"

#include <algorithm>

#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace quorvane {

std::optional<AcknowledgedBytes::Sample> AcknowledgedBytes::sample(qintptr descriptor)
{
    int unacknowledged = 0;
    if (descriptor < 0 || ::ioctl(int(descriptor), SIOCOUTQ, &unacknowledged) != 0)
        return std::nullopt;
    // With 5000 bytes handed over and 1200 queued, 3800 are acknowledged.
    const qint64 acknowledged = m_toSystem - unacknowledged;
    const bool progressed = acknowledged > m_acknowledged;
    m_acknowledged = std::max(m_acknowledged, acknowledged);
    return Sample{unacknowledged, progressed};
}

} // namespace quorvane
