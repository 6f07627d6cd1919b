#pragma once

#include "scheduling/PlayoutLink.h"

namespace quorvane::bench {

/// A playout link that plays nothing, for benchmarks that need an Auto DJ to exist.
class SilentLink final : public PlayoutLink {
public:
    void installHooks(PlayoutHooks) override {}
    std::optional<std::pair<Track, Transition>> nextItem() override { return std::nullopt; }
    bool isAuto() const override { return false; }
    void setAuto(bool) override {}
    bool isPlaying() const override { return false; }
    std::optional<Track> nowPlaying() const override { return std::nullopt; }
    double remaining() const override { return 0; }
    void setStatus(const QString&) override {}
    bool startTrack(const Track&, const Transition&) override { return false; }
    std::optional<Track> resumeSnapshot(double) override { return std::nullopt; }
};

} // namespace quorvane::bench
