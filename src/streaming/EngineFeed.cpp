#include "streaming/EngineFeed.h"

#include "playout/PlayoutEngine.h"

namespace quorvane {

QUuid EngineFeed::addPcmSubscriber(Subscriber subscriber)
{
    const QUuid token = QUuid::createUuid();
    // Tap thread: only repackages the block's pointers.
    m_engine.addPcmSubscriber(token, [subscriber = std::move(subscriber)](const PlayoutEngine::PcmBuffer& b) {
        subscriber(PcmView{b.channels, b.channelCount, b.frames, b.sampleRate});
    });
    return token;
}

void EngineFeed::removePcmSubscriber(const QUuid& token)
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
