#pragma once

#include "scheduling/AutoDJ.h"
#include "scheduling/AutoDJRules.h"
#include "core/Clock.h"
#include "scheduling/ClockStore.h"
#include "core/Database.h"
#include "library/LibraryStore.h"
#include "playout/NowPlayingCenter.h"
#include "scheduling/PlayoutLink.h"
#include "support/TempStation.h"
#include "scheduling/TimedEventStore.h"

#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quorvane::test {

/// A playout engine reduced to what the Auto DJ sees through its link: a deck on air with a
/// time left, the status line, starts that call the track-started hook, and a tick that runs
/// the Auto DJ's hook and the auto advance at the coming transition's overlap.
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

/// A fresh station with a real database, library, clock and event stores and the
/// now-playing centre, on a simulated clock that starts on Monday 14 December 2026 at 10:00
/// local time.
class AutoDJStation : public ::testing::Test {
protected:
    AutoDJStation();

    static Date at(int hour, int minute, double second = 0);

    /// A library track; with `tone` its file is a real WAV of a sine at -12 dBFS.
    Track addTrack(const QString& title, const QString& artist, double seconds,
                   TrackType type = TrackType::music, std::optional<int64_t> category = std::nullopt,
                   bool tone = false);
    /// `count` tracks of one type, each with its own artist and album.
    std::vector<Track> addTracks(int count, double seconds, TrackType type, const QString& prefix,
                                 bool tone = false);
    /// Stores a clock and schedules it for the hour that holds `hour` (Monday by default).
    int64_t scheduleClock(const QString& name, const std::vector<ClockSlot>& slots, int hour = 10,
                          int day = 0);
    int64_t addEvent(const QString& name, std::optional<int64_t> trackID, int secondsOfDay, bool interrupt,
                     const QString& repeat = QStringLiteral("daily"));

    TempStation station;
    SimulatedClock clock{at(10, 0)};
    std::unique_ptr<Database> db;
    std::unique_ptr<LibraryStore> library;
    std::unique_ptr<ClockStore> clocks;
    std::unique_ptr<TimedEventStore> events;
    NowPlayingCenter nowPlaying;
};

/// The station with the fake engine and an Auto DJ over it.
class AutoDJTest : public AutoDJStation {
protected:
    AutoDJTest();
    ~AutoDJTest() override;

    /// A new Auto DJ over the same stores (fresh memories and queue).
    void remakeDJ();
    int64_t countSource(const QString& source) const;

    FakeEngine engine;
    std::unique_ptr<AutoDJ> dj;
};

ClockSlot rotationSlot(std::optional<TrackType> type, SlotTransition entry = SlotTransition::crossfade,
                       std::optional<int> overlap = std::nullopt);
ClockSlot hardSlot(int secondsPastHour, std::optional<TrackType> type,
                   SlotTransition entry = SlotTransition::crossfade, SlotStay stay = SlotStay::stop);

} // namespace quorvane::test
