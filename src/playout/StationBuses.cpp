/*
 * Forwards each call to the engine and looks the graph or bus up afresh, so no pointer is kept
 * here that could go stale.
 */
#include "playout/StationBuses.h"

#include "playout/MicPath.h"
#include "playout/PlayoutEngine.h"

namespace quorvane {

audio::Graph& StationBuses::graph() const
{
    return *m_engine.m_graph;
}

audio::MixerNode* StationBuses::cartBus() const
{
    return m_engine.m_cartBus;
}

audio::MixerNode* StationBuses::micBus() const
{
    return m_engine.m_micPath->bus();
}

bool StationBuses::ensureRunning() const
{
    return m_engine.ensureRunning();
}

} // namespace quorvane
