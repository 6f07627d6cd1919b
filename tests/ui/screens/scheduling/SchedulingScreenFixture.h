#pragma once

#include "FindPart.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "library/LibraryStore.h"
#include "scheduling/ClockStore.h"
#include "scheduling/TimedEventStore.h"
#include "support/ScopedTimeZone.h"
#include "support/TempStation.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

namespace quorvane::test {

/// A fresh station for the scheduling screens: a real database with the library, clock and
/// timed-event stores, English (UK) dates, Berlin time, and a simulated clock that starts on
/// Monday 14 December 2026 at 10:00 local time. Counts the plan-changed notices.
class SchedulingScreenTest : public ::testing::Test {
protected:
    SchedulingScreenTest();
    ~SchedulingScreenTest() override;

    /// Local wall-clock time in December 2026 (the 14th is a Monday).
    static Date at(int day, int hour, int minute = 0, int second = 0);
    /// A library track (duration in seconds); returns its id.
    int64_t addTrack(const QString& title, const QString& artist, double seconds,
                     TrackType type = TrackType::music, std::optional<int64_t> category = std::nullopt,
                     const QString& album = QString(), double cueIn = 0, double cueOut = -1);
    int64_t addCategory(const QString& name, std::optional<int64_t> parent = std::nullopt);
    /// Widgets get events only once their window is shown.
    static void showAndWait(QWidget& widget);

    TempStation station;
    ScopedTimeZone zone{"Europe/Berlin"};
    QLocale savedLocale;
    SimulatedClock clock;
    std::unique_ptr<Database> db;
    std::unique_ptr<LibraryStore> library;
    std::unique_ptr<ClockStore> clocks;
    std::unique_ptr<TimedEventStore> events;
    int notices = 0;
};

} // namespace quorvane::test
