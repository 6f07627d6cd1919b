#pragma once

#include "streaming/StationFeed.h"

namespace quorvane {

class PlayoutEngine;

/// The station output as the playout engine offers it: its PCM subscribers, its published
/// output rate and its start, each handed straight on. Lives on the main thread with the
/// engine.
class EngineFeed final : public StationFeed {
public:
    explicit EngineFeed(PlayoutEngine& engine) : m_engine(engine) {}

    Token addPcmSubscriber(Subscriber subscriber) override;
    void removePcmSubscriber(Token token) override;
    double outputSampleRate() const override;
    void ensureRunning() override;

private:
    PlayoutEngine& m_engine;
};

} // namespace quorvane
