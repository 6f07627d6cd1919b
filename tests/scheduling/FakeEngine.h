#pragma once

#include "core/Clock.h"
#include "core/Models.h"
#include "scheduling/PlayoutLink.h"

#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace quorvane::test {

/// A playout engine reduced to what the Auto DJ sees through its link: a deck on air with a
/// time left, the status line, starts that announce themselves, and a tick that announces
/// itself and runs the auto advance at the coming transition's overlap.
class FakeEngine final : public PlayoutLink {
public:
    PlayoutHooks hooks;
    bool autoMode = false;
    bool playing = false;
    std::optional<Track> onAir;
    double left = 0;
    QString status;
    /// Paths whose start fails as an unreadable file does.
    QSet<QString> unreadable;
    /// What an overlap without seconds of its own lasts.
    TransitionSettings transitions;
    /// Every successful start, in order.
    std::vector<std::pair<Track, Transition>> starts;

    void installHooks(PlayoutHooks h) override { hooks = std::move(h); }
    std::optional<std::pair<Track, Transition>> nextItem() override;
    bool isAuto() const override { return autoMode; }
    void setAuto(bool on) override { autoMode = on; }
    bool isPlaying() const override { return playing; }
    std::optional<Track> nowPlaying() const override { return playing ? onAir : std::nullopt; }
    double remaining() const override { return playing ? left : 0; }
    void setStatus(const QString& text) override { status = text; }
    bool startTrack(const Track& track, const Transition& transition) override;
    std::optional<Track> resumeSnapshot(double minimumRemaining) override;

    /// Puts a song on air without telling the Auto DJ.
    void putOnAir(const Track& track, double secondsLeft);
    /// One engine tick `dt` seconds after the last one.
    void tick(SimulatedClock& clock, double dt = 1.0 / 30);
};

} // namespace quorvane::test
