/*
 * Builds the station that the Auto DJ tests run on and the helpers that fill it. The base
 * constructor registers the default settings and opens the database, over which the library, clock
 * and event stores are created. AutoDJTest then adds an Auto DJ on the fake engine. Tests call the
 * helpers to put tracks, clocks and timed events into those stores before they let the Auto DJ
 * plan.
 */
#include "AutoDJFixture.h"

#include "core/StationDefaults.h"
#include "support/TestSignals.h"
#include "core/UserDefaults.h"
#include "support/LibraryTracks.h"

namespace quorvane::test {

namespace {
// Seconds are added after the conversion, so they may carry a fraction, which QTime(hour, minute)
// could not.
Date mondayAt(int hour, int minute, double second)
{
    return fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(hour, minute))) + second;
}
} // namespace

Date AutoDJStation::at(int hour, int minute, double second)
{
    return mondayAt(hour, minute, second);
}

AutoDJStation::AutoDJStation()
{
    registerStationDefaults(UserDefaults::standard());
    // The database comes first, as the three stores work on it.
    db = std::make_unique<Database>(station.path("radio.sqlite"));
    library = std::make_unique<LibraryStore>(*db);
    clocks = std::make_unique<ClockStore>(*db);
    events = std::make_unique<TimedEventStore>(*db);
}

AutoDJTest::AutoDJTest()
{
    remakeDJ();
}

AutoDJTest::~AutoDJTest()
{
    dj.reset();
}

void AutoDJTest::remakeDJ()
{
    // The old Auto DJ has to be gone before the new one is built. Assigning alone would construct
    // the new one first and destroy the old one after it had connected to the same engine.
    dj.reset();
    dj = std::make_unique<AutoDJ>(*library, *clocks, *events, engine, nowPlaying, defaults);
}

// The path comes from the title, so two tracks of the same title would share one file. Without
// tone no file is written, which is enough for the fake engine.
Track AutoDJStation::addTrack(const QString& title, const QString& artist, double seconds, TrackType type,
                              std::optional<int64_t> category, bool tone)
{
    const QString path = station.path("music/" + title + ".wav");
    if (tone && !writeWav(path, {signals::sine(440, seconds, 8000, -12)}, 8000))
        ADD_FAILURE() << "could not write " << path.toStdString();
    return test::insertTrack(*library, path, title, artist, seconds, type, category);
}

// Numbers run from 0, in both title and artist: "Song 0" is by "Song artist 0".
std::vector<Track> AutoDJStation::addTracks(int count, double seconds, TrackType type, const QString& prefix,
                                            bool tone)
{
    std::vector<Track> tracks;
    for (int i = 0; i < count; ++i)
        tracks.push_back(addTrack(QStringLiteral("%1 %2").arg(prefix).arg(i),
                                  QStringLiteral("%1 artist %2").arg(prefix).arg(i), seconds, type,
                                  std::nullopt, tone));
    return tracks;
}

int64_t AutoDJStation::scheduleClock(const QString& name, const std::vector<ClockSlot>& slots, int hour,
                                     int day)
{
    const std::optional<int64_t> id = clocks->createClock(name, slots);
    EXPECT_TRUE(id.has_value());
    EXPECT_TRUE(clocks->write(*id, day, hour));
    return id.value_or(0);
}

int64_t AutoDJStation::addEvent(const QString& name, std::optional<int64_t> trackID, int secondsOfDay,
                                bool interrupt, const QString& repeat)
{
    // An event without a track is stored as a database null, not as id 0.
    DBValue track = trackID ? DBValue(*trackID) : DBValue(nullptr);
    EXPECT_TRUE(db->exec("INSERT INTO timed_events(name, track_id, repeat_mode, seconds_of_day, interrupt) "
                         "VALUES (?, ?, ?, ?, ?)",
                         {name, track, repeat, int64_t(secondsOfDay), int64_t(interrupt ? 1 : 0)}));
    const int64_t id = db->lastInsertRowId();
    // The row was inserted behind the store's back, so the store has to read the table again
    // before the Auto DJ can see the event.
    events->reload();
    return id;
}

int64_t AutoDJTest::countSource(const QString& source) const
{
    return std::count_if(dj->queue().begin(), dj->queue().end(),
                         [&source](const QueueItem& item) { return item.source == source; });
}

ClockSlot rotationSlot(std::optional<TrackType> type, SlotTransition entry, std::optional<int> overlap)
{
    ClockSlot slot;
    slot.kind = SlotKind::rotation;
    slot.type = type;
    // The rotation runs to the end of the hour.
    slot.untilSeconds = 3600;
    slot.transition = entry;
    slot.overlapSeconds = overlap;
    return slot;
}

ClockSlot hardSlot(int secondsPastHour, std::optional<TrackType> type, SlotTransition entry, SlotStay stay)
{
    ClockSlot slot;
    slot.kind = SlotKind::item;
    slot.type = type;
    // Counted from the top of the hour: 60 means one minute past.
    slot.hardStart = secondsPastHour;
    slot.transition = entry;
    slot.stay = stay;
    return slot;
}

} // namespace quorvane::test
