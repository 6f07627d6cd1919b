#pragma once

#include "audio/device/SoundServer.h"
#include "carts/CartBank.h"
#include "carts/CartTimerStore.h"
#include "carts/CuePlayer.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "library/LibraryStore.h"
#include "playout/NowPlayingCenter.h"
#include "playout/PlayoutEngine.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/ClockStore.h"
#include "scheduling/PlayoutEngineLink.h"
#include "scheduling/TimedEventStore.h"
#include "support/ScriptedPickers.h"
#include "support/TempStation.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorvane::test {

/// A fresh station with the real stores the On Air panels read: the library, clocks and
/// events on a real database, the engine on the offline output (ticked by hand), the Auto DJ
/// over it, the cart bank, its timers and the audition player, on a simulated clock that
/// starts on Monday 14 December 2026 at 10:00 local time. Choosers answer from a script.
class OnAirStation : public ::testing::Test {
public:
    /// A local time on the first day of the simulated clock.
    static Date at(int hour, int minute, double second = 0);

protected:
    OnAirStation();
    ~OnAirStation() override;

    /// A library track; with `tone` its file is a real WAV of a sine, so it plays.
    Track addTrack(const QString& title, const QString& artist, double seconds,
                   TrackType type = TrackType::music, std::optional<int64_t> category = std::nullopt,
                   bool tone = false);
    /// A WAV of tone and silence: each part is seconds of a sine (> 0) or of silence (< 0).
    QString audioFile(const QString& name, std::initializer_list<double> parts);
    /// A rotation of music for the whole current hour, so FILL has something to plan.
    void scheduleMusic();

    TempStation station;
    SimulatedClock clock{at(10, 0)};
    std::unique_ptr<Database> db;
    std::unique_ptr<LibraryStore> library;
    std::unique_ptr<ClockStore> clocks;
    std::unique_ptr<TimedEventStore> events;
    std::unique_ptr<PlayoutEngine> engine;
    std::unique_ptr<NowPlayingCenter> nowPlaying;
    std::unique_ptr<PlayoutEngineLink> link;
    std::unique_ptr<AutoDJ> dj;
    std::unique_ptr<CartBank> bank;
    std::unique_ptr<CartTimerStore> timers;
    std::unique_ptr<audio::SoundServer> sound;
    std::unique_ptr<CuePlayer> cue;
    ScriptedPickers pickers;
};

} // namespace quorvane::test
