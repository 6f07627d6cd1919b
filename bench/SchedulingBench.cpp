// The planner over a station-sized library: a whole week of realistic clocks planned the way
// the Auto DJ refills its queue, and the clock editor's hour simulation.
#include "SilentLink.h"
#include "core/Clock.h"
#include "scheduling/ClockPlanner.h"
#include "scheduling/ClockStore.h"
#include "core/Database.h"
#include "library/LibraryStore.h"
#include "playout/NowPlayingCenter.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/TimedEventStore.h"
#include "support/ScopedTimeZone.h"
#include "support/TempStation.h"
#include "core/UserDefaults.h"
#include "LibraryReload.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

#include <memory>

using namespace quorvane;

namespace {

constexpr int kTracks = 100000;
constexpr int kArtists = 5000;
constexpr int kJingles = 400;
const QStringList kGenres = {"Pop", "Rock", "Dance", "Soul", "Jazz", "Country", "Classics", "Indie"};

/// One station, built once for every benchmark of the program.
struct Station {
    test::ScopedTimeZone zone{"Europe/Berlin"};
    test::TempStation home;
    std::unique_ptr<SimulatedClock> clock;
    std::unique_ptr<Database> db;
    std::unique_ptr<LibraryStore> library;
    std::unique_ptr<ClockStore> clocks;
    /// Monday 8 January 2024, 00:00 local.
    const Date weekStart = test::utc(2024, 1, 7, 23);
    std::vector<int64_t> genreIDs;
    const HourClock* morning = nullptr;

    Station()
    {
        clock = std::make_unique<SimulatedClock>(weekStart);
        UserDefaults::standard().registerDefaults({{"crossfadeSeconds", 5.0},
                                                   {"repeatSeparationMinutes", 60},
                                                   {"artistSeparationMinutes", 30},
                                                   {"albumSeparationMinutes", 45},
                                                   {"selectionOrder", "rotate"},
                                                   {"hardTriggerFadeSeconds", 2.0}});
        db = std::make_unique<Database>(home.path("radio.sqlite"));
        library = std::make_unique<LibraryStore>(*db);
        const int64_t music = *library->addCategory("Music", std::nullopt);
        for (const QString& g : kGenres)
            genreIDs.push_back(*library->addCategory(g, music));
        const int64_t imaging = *library->addCategory("Imaging", std::nullopt);
        fillLibrary(imaging);
        clocks = std::make_unique<ClockStore>(*db);
        buildClocks(imaging);
    }

    void fillLibrary(int64_t imaging)
    {
        QRandomGenerator random(42);
        db->transaction([&] {
            for (int i = 0; i < kTracks; ++i) {
                const bool jingle = i < kJingles;
                const int artist = int(random.bounded(kArtists));
                const double seconds = jingle ? 3 + random.bounded(40) : 150 + random.bounded(240);
                // A station plays some 10,000 tracks a month: a third of the library has been
                // on air over the last two months, the rest never.
                const double played = random.bounded(3) == 0 ? weekStart - random.bounded(60 * 86400) : 0;
                const int64_t category = jingle ? imaging : genreIDs[size_t(i) % genreIDs.size()];
                db->exec(
                    "INSERT INTO tracks(path, title, artist, album, duration, cue_in, cue_out, category_id, "
                    "last_played, type) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {QString("/music/%1.flac").arg(i), QString("Track %1").arg(i),
                     jingle ? QString("Station") : QString("Artist %1").arg(artist),
                     jingle ? QString() : QString("Album %1-%2").arg(artist).arg(i % 3), seconds, 0.4,
                     seconds - 1.5, category, played, QString(jingle ? "jingle" : "music")});
            }
            return true;
        });
        bench::reloadTracks(*library);
    }

    ClockSlot block(size_t genre, int until, bool fit)
    {
        ClockSlot s;
        s.kind = SlotKind::rotation;
        s.type = TrackType::music;
        s.categoryID = genreIDs[genre];
        s.untilSeconds = until;
        s.fitBeforeHard = fit;
        return s;
    }

    ClockSlot jingle(std::optional<int> hardStart = std::nullopt)
    {
        ClockSlot s;
        s.type = TrackType::jingle;
        s.hardStart = hardStart;
        s.transition = SlotTransition::cut;
        return s;
    }

    void buildClocks(int64_t imaging)
    {
        ClockSlot fixed = jingle();
        fixed.trackID = library->pools().pool(TrackType::jingle, imaging).front().id;
        // Blocks with fixed items, hard starts and blocks that must fit before them.
        const auto drive =
            *clocks->createClock("Drive", {jingle(0), block(0, 900, false), jingle(), block(1, 1790, true),
                                           jingle(1800), block(2, 2700, false), fixed, block(3, 3590, true)});
        const auto day = *clocks->createClock("Day", {jingle(0), block(4, 1200, false), jingle(),
                                                      block(5, 2400, false), jingle(), block(6, 3600, true)});
        ClockSlot song;
        song.type = TrackType::music;
        song.categoryID = genreIDs[7];
        const auto night = *clocks->createClock("Night", {song, song, jingle()}); // a looping list
        clocks->beginBatch();
        for (int d = 0; d < 7; ++d)
            for (int h = 0; h < 24; ++h) {
                const bool isDrive = (h >= 6 && h < 10) || (h >= 16 && h < 19);
                const bool isNight = h < 6 || h >= 22;
                clocks->write(isDrive ? drive : isNight ? night : day, d, h);
            }
        clocks->endBatch();
        morning = clocks->clock(drive);
    }
};

Station& station()
{
    static Station s;
    return s;
}

/// Plans from `from` until `until` the way the Auto DJ's refills do: the blocked ids are what
/// is queued, the last-used maps start from the library and follow the plan.
int planSpan(const ClockPlanner& planner, Station& s, Date from, Date until)
{
    QHash<QString, Date> artists = s.library->pools().artistLastPlayed();
    QHash<QString, Date> albums = s.library->pools().albumLastPlayed();
    std::vector<int64_t> queued;
    std::optional<PlanCursor> cursor;
    QString previousArtist;
    int items = 0;
    for (Date at = from; at < until;) {
        const QSet<int64_t> avoid(queued.begin(), queued.end());
        const std::optional<PlannedItem> item =
            planner.next({cursor, at, avoid, previousArtist, true, nullptr, artists, albums});
        if (!item)
            break;
        ++items;
        cursor = item->cursorAfter;
        if (!item->track.artist.isEmpty())
            artists.insert(ClockPlanner::separationKey(item->track.artist), at);
        if (!item->track.album.isEmpty())
            albums.insert(ClockPlanner::separationKey(item->track.album), at);
        previousArtist = item->track.artist;
        queued.push_back(item->track.id);
        if (queued.size() > 6)
            queued.erase(queued.begin());
        const double overlap =
            item->transition.seconds.value_or(item->transition.kind == Transition::Kind::cut ? 0 : 5);
        at += std::max(1.0, playingLength(item->track) - overlap);
    }
    return items;
}

void BM_PlanWholeWeek(benchmark::State& state)
{
    Station& s = station();
    const ClockPlanner planner(*s.library, *s.clocks, PlannerSettings{});
    int items = 0;
    for (auto _ : state)
        items = planSpan(planner, s, s.weekStart, s.weekStart + 168 * 3600.0);
    state.counters["items"] = items;
    state.counters["goal_ms"] = 1000;
    state.counters["ms_per_item"] =
        benchmark::Counter(double(items) * double(state.iterations()) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlanWholeWeek)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RefillEmptyQueue(benchmark::State& state)
{
    // One refill as the Auto DJ makes it: from an empty queue up to its depth and three minutes
    // ahead, at 100,000 tracks, the plan's cursor starting from the clock each time. A play is
    // recorded before each, as on air, so the rotation orders are sorted again.
    Station& s = station();
    TimedEventStore events(*s.db);
    bench::SilentLink link;
    NowPlayingCenter nowPlaying;
    AutoDJ dj(*s.library, *s.clocks, events, link, nowPlaying);
    size_t queued = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dj.clearQueue();
        s.library->markPlayed(
            s.library->tracks()[size_t(state.iterations()) % s.library->tracks().size()].id);
        state.ResumeTiming();
        dj.refill();
        queued = dj.queue().size();
    }
    state.counters["queued"] = double(queued);
    state.counters["goal_ms"] = 10;
}
BENCHMARK(BM_RefillEmptyQueue)->Unit(benchmark::kMillisecond);

void BM_SimulateHour(benchmark::State& state)
{
    Station& s = station();
    for (auto _ : state) {
        const ClockPlanner planner(*s.library, *s.clocks, PlannerSettings{}); // the editor builds one per run
        benchmark::DoNotOptimize(planner.simulate(*s.morning));
    }
}
BENCHMARK(BM_SimulateHour)->Unit(benchmark::kMillisecond);

} // namespace
