/*
 * Turns linear peaks into a stereo dB meter. feed() gathers the loudest peaks until 50 ms have
 * passed, then updates level, hold and maximum together.
 */
#include "playout/MasterMeterState.h"

#include "core/Clock.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

void MasterMeterState::feed(float left, float right)
{
    m_pending[0] = std::max(m_pending[0], left);
    m_pending[1] = std::max(m_pending[1], right);
    const Date t = now();
    if (t - m_last < 0.05)
        return;
    m_last = t;
    for (int s = 0; s < 2; ++s) {
        const float v = 20 * std::log10(std::max(1e-6f, m_pending[s]));
        // Rises at once but falls at most 1.6 dB a step: silence after -10 gives -11.6.
        m_db[s] = v > m_db[s] ? v : std::max(v, m_db[s] - 1.6f);
        if (m_db[s] >= m_holdDB[s]) {
            m_holdDB[s] = m_db[s];
            m_holdTicks[s] = 30;
        } else if (m_holdTicks[s] < 1) {
            // Reached after 30 steps below the held peak.
            m_holdDB[s] = std::max(m_db[s], m_holdDB[s] - 0.8f);
        } else {
            m_holdTicks[s] -= 1;
        }
        m_maxDB[s] = std::max(m_maxDB[s], v);
    }
    m_pending = {0, 0};
    Q_EMIT changed();
}

void MasterMeterState::resetMax()
{
    m_maxDB = {kFloorDB, kFloorDB};
    Q_EMIT changed();
}

} // namespace quorvane
