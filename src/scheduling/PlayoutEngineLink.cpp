/*
 * Adapts the playout engine to the link interface and keeps no state of its own. Queries are
 * answered from the engine at the moment of the call, and commands go straight through with the
 * engine's result handed back. The constructor wires the signals once.
 */
#include "scheduling/PlayoutEngineLink.h"

#include "playout/PlayoutEngine.h"

namespace quorvane {

PlayoutEngineLink::PlayoutEngineLink(PlayoutEngine& engine) : m_engine(engine)
{
    // Connected signal to signal, so on the one thread they share a listener runs while the engine
    // is still inside its own emit.
    connect(&engine, &PlayoutEngine::trackStarted, this, &PlayoutLink::trackStarted);
    connect(&engine, &PlayoutEngine::ticked, this, &PlayoutLink::ticked);
    connect(&engine, &PlayoutEngine::songResumed, this, &PlayoutLink::songResumed);
}

void PlayoutEngineLink::installHooks(PlayoutHooks hooks)
{
    m_engine.setHooks(std::move(hooks));
}

std::optional<std::pair<Track, Transition>> PlayoutEngineLink::nextItem()
{
    // Looked up at each call, so a replaced hook counts at once; an unset one gives no item.
    const auto& provider = m_engine.hooks().nextItemProvider;
    return provider ? provider() : std::nullopt;
}

bool PlayoutEngineLink::isAuto() const
{
    return m_engine.mode() == PlayoutEngine::Mode::automatic;
}

void PlayoutEngineLink::setAuto(bool on)
{
    m_engine.setMode(on ? PlayoutEngine::Mode::automatic : PlayoutEngine::Mode::manual);
}

bool PlayoutEngineLink::isPlaying() const
{
    return m_engine.isPlaying();
}

std::optional<Track> PlayoutEngineLink::nowPlaying() const
{
    return m_engine.nowPlaying();
}

double PlayoutEngineLink::remaining() const
{
    return m_engine.live().remaining();
}

void PlayoutEngineLink::setStatus(const QString& text)
{
    m_engine.setStatus(text);
}

bool PlayoutEngineLink::startTrack(const Track& track, const Transition& transition)
{
    return m_engine.startTrack(track, transition);
}

std::optional<Track> PlayoutEngineLink::resumeSnapshot(double minimumRemaining)
{
    return m_engine.resumeSnapshot(minimumRemaining);
}

} // namespace quorvane
