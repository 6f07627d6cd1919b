/*
 * Builds a station that moves only when the test steps it: no engine timer runs, and the output is
 * rendered on request. The temporary folder, clock and microphone are declared before the
 * application state, so they exist when it is built and outlast it. Tests add tracks and clocks
 * first, then call step() or run().
 */
#include "ScreenStation.h"

#include "app/MainWindow.h"
#include "audio/device/OfflineOutput.h"
#include "library/LibraryStore.h"
#include "playout/PlayoutEngine.h"
#include "scheduling/ClockStore.h"
#include "support/TestSignals.h"
#include "ui/toolkit/Rack.h"
#include "support/LibraryTracks.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {
constexpr int kRate = 48000;
constexpr int kFileRate = 8000;

AppState::Options offlineStation(TestMic& mic)
{
    AppState::Options options;
    options.makeOutput = [](audio::Graph& g, const QString&) {
        return std::unique_ptr<audio::Output>(std::make_unique<audio::OfflineOutput>(g));
    };
    options.startEngineTimer = false;
    options.microphone = mic.factory();
    return options;
}
} // namespace

ScreenStation::ScreenStation()
    : m_clock(at(10, 0)), m_state(offlineStation(m_mic)), m_stores(MainWindow::stores(m_state))
{
    // The palette comes from this station's defaults, not from an earlier test's.
    Rack::reset();
}

ScreenStation::~ScreenStation()
{
    Rack::reset();
}

Date ScreenStation::at(int hour, int minute, double second)
{
    // This Monday is day 0 of scheduleClock(), so its default slot covers the starting time.
    return fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(hour, minute))) + second;
}

Track ScreenStation::addTrack(const QString& title, const QString& artist, double seconds, bool silent)
{
    // The title names the file, so a second track with the same title overwrites the first one's
    // audio.
    const QString path = m_folder.path("music/" + title + ".wav");
    const Samples samples =
        silent ? signals::silence(seconds, kFileRate) : signals::sine(440, seconds, kFileRate, -12);
    if (!writeWav(path, {samples}, kFileRate))
        ADD_FAILURE() << "could not write " << path.toStdString();
    return test::insertTrack(m_stores.library, path, title, artist, seconds);
}

int64_t ScreenStation::scheduleClock(const QString& name, const std::vector<ClockSlot>& slots, int hour,
                                     int day)
{
    const std::optional<int64_t> id = m_stores.clocks.createClock(name, slots);
    EXPECT_TRUE(id.has_value());
    EXPECT_TRUE(m_stores.clocks.write(*id, day, hour));
    m_stores.clocks.notifyPlanChanged();
    return id.value_or(0);
}

// Clock and audio move by the same 1/kTickHz of a second, and pending events are delivered before
// the tick, so the engine sees the new time, the rendered audio and the events' effects together.
void ScreenStation::step()
{
    m_clock.advance(1.0 / PlayoutEngine::kTickHz);
    m_state.engine().renderOffline(kRate / PlayoutEngine::kTickHz);
    QCoreApplication::processEvents();
    m_state.engine().tick();
}

void ScreenStation::run(double seconds)
{
    // A fraction of a tick is cut off, so a duration shorter than one tick does nothing.
    const int ticks = int(seconds * PlayoutEngine::kTickHz);
    for (int i = 0; i < ticks; ++i)
        step();
}

} // namespace quorvane::test
