/*
 * Forwards the StationFeed calls to the playout engine; tokens are the engine's own, and the
 * engine must outlive this object.
 */
#include "streaming/EngineFeed.h"

#include "playout/PlayoutEngine.h"

namespace quorvane {

EngineFeed::Token EngineFeed::addPcmSubscriber(Subscriber subscriber)
{
    return m_engine.addPcmSubscriber(std::move(subscriber));
}

void EngineFeed::removePcmSubscriber(Token token)
{
    m_engine.removePcmSubscriber(token);
}

double EngineFeed::outputSampleRate() const
{
    return m_engine.outputSampleRate();
}

void EngineFeed::ensureRunning()
{
    m_engine.ensureRunning();
}

} // namespace quorvane
