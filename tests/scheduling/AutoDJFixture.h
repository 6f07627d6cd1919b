#pragma once

#include "FakeEngine.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/AutoDJRules.h"
#include "core/Clock.h"
#include "scheduling/ClockStore.h"
#include "core/Database.h"
#include "core/UserDefaults.h"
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
    /// The settings the Auto DJ is given, changed by a test while it runs.
    UserDefaults defaults{station.path("defaults.json")};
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
