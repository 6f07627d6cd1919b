#include "voice/LiveLag.h"

#include <algorithm>

namespace quorvane {

int64_t LiveLag::next(int64_t written, int64_t capacity, int64_t fragment, int64_t frames, Call call)
{
    // A writer held up once (its thread kept off the processor) hands over a pile at once;
    // the lag follows it only as far as leaves the ring room to absorb the next one.
    fragment = std::min(fragment, capacity / 8);
    int64_t available = written - m_position;
    if (available < 0 || available > capacity - frames) {
        lost(written);
        available = 0;
    }
    if (call.serial == 0 || call.serial != m_call)
        startCall(available, capacity, fragment, frames, call);
    if (!m_primed)
        return -1;
    if (available < frames) {
        // The writer came later than the margin allowed for: silence now, a margin that
        // covers what was missing of this burst, and the whole lag gathered again.
        const int64_t missing = m_burst - m_readInCall - available;
        m_margin = std::min(kMaxMargin, m_margin + std::max(kMargin, missing));
        m_calm = 0;
        m_primed = false;
        return -1;
    }
    int64_t from = m_position;
    m_sinceSlip += frames;
    if (m_slipNow && m_sinceSlip >= kSlipSpacing) {
        m_slipNow = false;
        m_sinceSlip = 0;
        if (m_pendingSlip > 0 && available > frames) {
            ++from;
            --m_pendingSlip;
            ++m_slips;
        } else if (m_pendingSlip < 0 && available < capacity - frames) {
            --from;
            ++m_pendingSlip;
            ++m_slips;
        }
    }
    return from;
}

void LiveLag::played(int64_t from, int64_t frames)
{
    m_position = from + frames;
    m_readInCall += frames;
}

void LiveLag::lost(int64_t written)
{
    m_position = written;
    m_primed = false;
}

void LiveLag::startCall(int64_t available, int64_t capacity, int64_t fragment, int64_t blockFrames, Call call)
{
    if (m_primed)
        m_largestBurst = std::max(m_largestBurst, m_readInCall);
    m_call = call.serial;
    m_readInCall = 0;
    // A call renders whole blocks: it may take up to a block more than it asks for.
    const int64_t asked =
        call.serial ? (call.frames + blockFrames - 1) / blockFrames * blockFrames : blockFrames;
    m_burst = std::max(m_largestBurst, asked);
    // The spare at a burst's start swings by a fragment with the phase of the writer's
    // steps, and when the clocks drift that phase moves round: a fragment for the swing and
    // one for the wrap keep the lowest spare a margin above empty at every phase.
    m_lag = std::min(m_burst + 2 * fragment + m_margin, capacity / 2);
    if (!m_primed) {
        if (available >= m_lag) {
            // Start exactly a lag behind: waiting longer would only add latency.
            m_position += available - m_lag;
            m_primed = true;
            m_windowLow = INT64_MAX;
            m_windowFrames = 0;
            m_pendingSlip = 0;
        }
        return;
    }
    const int64_t spare = available - m_burst;
    if (spare > m_lag + kMaxMargin) {
        // Far behind (the graph was held up): back to a lag at once, slips would take minutes.
        m_position += spare - 2 * fragment - m_margin;
        m_windowLow = INT64_MAX;
        m_windowFrames = 0;
        return;
    }
    m_windowLow = std::min(m_windowLow, spare);
    m_windowFrames += m_burst;
    if (m_windowFrames >= kWindowFrames)
        decideSlip(fragment);
    m_slipNow = m_pendingSlip != 0;
}

void LiveLag::decideSlip(int64_t fragment)
{
    // Over a window the lowest spare at a burst's start lies a fragment and a margin up,
    // give or take a fragment for the phase of the writer's steps. Above that band the
    // writer's clock runs fast; below, with half the margin gone, it runs slow.
    if (++m_calm >= kCalmWindows && m_margin > kMargin) {
        // The spare the margin gives back is then above the band, and dropped sample by sample.
        m_margin = std::max(kMargin, m_margin - kMargin / 4);
        m_calm = 0;
    }
    const int64_t middle = fragment + m_margin;
    if (m_windowLow > middle + fragment)
        m_pendingSlip = std::min(m_windowLow - middle, kMargin);
    else if (m_windowLow < middle - m_margin / 2)
        m_pendingSlip = -std::min(middle - m_windowLow, kMargin);
    else
        m_pendingSlip = 0;
    m_windowLow = INT64_MAX;
    m_windowFrames = 0;
}

} // namespace quorvane
