#pragma once

#include "core/Clock.h"
#include "core/Models.h"
#include "station/AppState.h"
#include "support/TempStation.h"
#include "ui/screens/StationStores.h"
#include "voice/TestMic.h"

#include <vector>

namespace quorvane::test {

/// A whole station in a fresh temporary folder for the screens: its output rendered
/// offline, its engine ticked by the test, a microphone that opens as told, and a simulated
/// clock that starts on Monday 14 December 2026 at 10:00 local time. The palette is read
/// from its defaults.
class ScreenStation {
public:
    ScreenStation();
    ~ScreenStation();

    static Date at(int hour, int minute, double second = 0);

    AppState& state() { return m_state; }
    const StationStores& stores() const { return m_stores; }
    SimulatedClock& clock() { return m_clock; }
    TestMic& mic() { return m_mic; }

    /// A library track whose file is a real WAV of a sine at -12 dBFS (or silence).
    Track addTrack(const QString& title, const QString& artist, double seconds, bool silent = false);
    /// Stores a clock and schedules it for one hour of one day (Monday 10:00 by default).
    int64_t scheduleClock(const QString& name, const std::vector<ClockSlot>& slots, int hour = 10,
                          int day = 0);

    /// One engine tick: the clock moves on by a tick, a tick of audio is rendered, events
    /// are delivered and the engine ticks.
    void step();
    /// Steps for `seconds` of station time.
    void run(double seconds);
    /// The station's temporary folder, for the files a test makes.
    const TempStation& folder() const { return m_folder; }

private:
    TempStation m_folder;
    SimulatedClock m_clock;
    TestMic m_mic;
    AppState m_state;
    StationStores m_stores;
};

} // namespace quorvane::test
