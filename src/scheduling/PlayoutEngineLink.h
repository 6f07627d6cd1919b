#pragma once

#include "scheduling/PlayoutLink.h"

namespace quorvane {

class PlayoutEngine;

/// The station's playout engine behind the Auto DJ's link: the hooks go into the engine's
/// hook fields, the engine's signals are passed on, everything else reads or calls the
/// engine directly. Main thread only; the engine must outlive the link.
class PlayoutEngineLink final : public PlayoutLink {
public:
    explicit PlayoutEngineLink(PlayoutEngine& engine);

    void installHooks(PlayoutHooks hooks) override;
    std::optional<std::pair<Track, Transition>> nextItem() override;
    bool isAuto() const override;
    void setAuto(bool on) override;
    bool isPlaying() const override;
    std::optional<Track> nowPlaying() const override;
    double remaining() const override;
    void setStatus(const QString& text) override;
    bool startTrack(const Track& track, const Transition& transition) override;
    std::optional<Track> resumeSnapshot(double minimumRemaining) override;

private:
    PlayoutEngine& m_engine;
};

} // namespace quorvane
