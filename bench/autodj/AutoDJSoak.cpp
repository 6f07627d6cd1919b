// A day of unattended AUTO, simulated as fast as the offline renderer goes: a generated
// library of music and jingles, a week of clocks with a hard trigger at the top of every hour,
// a liner every quarter hour. Prints what an operator would ask after a day away: seconds of
// dead air, fixed-time starts that came late, artist-separation breaches, how far the plan
// ran from the clock at the top of the hours, memory at the start and the end, and the speed.
#include "scheduling/AutoDJ.h"
#include "scheduling/ClockPlanner.h"
#include "scheduling/ClockStore.h"
#include "core/Clock.h"
#include "core/HeapPolicy.h"
#include "core/Database.h"
#include "library/LibraryStore.h"
#include "playout/NowPlayingCenter.h"
#include "playout/PlayoutEngine.h"
#include "scheduling/PlayoutEngineLink.h"
#include "core/StationDefaults.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "scheduling/TimedEventStore.h"
#include "core/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <sqlite3.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <map>

using namespace quorvane;

namespace {

constexpr int kRate = 48000;
constexpr int kTickFrames = kRate / PlayoutEngine::kTickHz;
constexpr double kTick = 1.0 / PlayoutEngine::kTickHz;

/// The process's resident anonymous memory by what holds it, from /proc/self/smaps.
struct ResidentAnonymous {
    long mainHeapKB = 0;    ///< "[heap]": the main thread's malloc arena
    long threadHeapsKB = 0; ///< the other arenas' heaps (mapped on 64 MiB boundaries)
    long stacksKB = 0;      ///< threads' stacks (a mapping just above a one-page guard), the main one's too
    long otherKB = 0;       ///< the rest: large blocks mapped on their own, rings, the libraries' own maps

    static ResidentAnonymous sample()
    {
        ResidentAnonymous r;
        QFile file(QStringLiteral("/proc/self/smaps"));
        if (!file.open(QIODevice::ReadOnly))
            return r;
        constexpr quint64 kArenaAlign = quint64(64) << 20;
        constexpr quint64 kPage = 4096;
        quint64 previousEnd = 0, previousSize = 0;
        bool previousGuard = false;
        long* counted = nullptr; // where the Rss of the mapping being read goes
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("Rss:")) {
                if (counted)
                    *counted += line.mid(4).trimmed().split(' ').first().toLong();
                continue;
            }
            const QList<QByteArray> fields = line.simplified().split(' ');
            const QList<QByteArray> range = fields.value(0).split('-');
            if (fields.size() < 5 || range.size() != 2 || fields[1].size() != 4)
                continue; // a field line of the mapping above
            bool ok1 = false, ok2 = false;
            const quint64 start = range[0].toULongLong(&ok1, 16);
            const quint64 end = range[1].toULongLong(&ok2, 16);
            const QByteArray path = fields.value(5);
            const bool anonymous = fields[4] == "0" && (path.isEmpty() || path.startsWith('['));
            const bool writable = fields[1].startsWith("rw");
            counted = nullptr;
            if (ok1 && ok2 && anonymous && writable) {
                if (path == "[heap]")
                    counted = &r.mainHeapKB;
                else if (path == "[stack]" ||
                         (previousGuard && previousEnd == start && previousSize == kPage))
                    counted = &r.stacksKB;
                else if (path.isEmpty() && start % kArenaAlign == 0)
                    counted = &r.threadHeapsKB;
                else if (path.isEmpty())
                    counted = &r.otherKB;
            }
            previousGuard = anonymous && fields[1].startsWith("---");
            previousEnd = end;
            previousSize = end - start;
        }
        return r;
    }
};

/// What the process holds and has spent at one moment: memory from the kernel's and the
/// allocator's view, and the processor time and context switches of all its threads so far.
struct ProcessSample {
    long residentKB = -1;  ///< VmRSS
    long anonymousKB = -1; ///< RssAnon: the heap and the threads' stacks, not mapped files
    long fileKB = -1;      ///< RssFile + RssShmem: the program, its libraries and other mapped files
    ResidentAnonymous anonymous;
    long heapInUseKB = 0; ///< bytes the program holds from malloc, mmapped blocks included
    long heapFreeKB = 0;  ///< bytes the allocator keeps free inside its arenas
    long sqliteKB = 0;    ///< of the heap in use, what SQLite holds (its page caches mostly)
    int arenas = 0;       ///< glibc malloc arenas (the main one and one per set of threads)
    int threads = 0;
    long voluntarySwitches = 0;
    long involuntarySwitches = 0;
    double userSeconds = 0;
    double systemSeconds = 0;
};

long statusKB(const QByteArray& status, const char* key)
{
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

/// Counts the arenas in malloc_info's report (one <heap nr="..."> each).
int mallocArenas()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    int count = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
        ++count;
    std::free(text);
    return count;
}

ProcessSample sampleProcess()
{
    ProcessSample s;
    QFile file(QStringLiteral("/proc/self/status"));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray status = file.readAll();
        s.residentKB = statusKB(status, "VmRSS:");
        s.anonymousKB = statusKB(status, "RssAnon:");
        s.fileKB = statusKB(status, "RssFile:") + statusKB(status, "RssShmem:");
        s.anonymous = ResidentAnonymous::sample();
        s.threads = int(statusKB(status, "Threads:"));
    }
    const struct mallinfo2 heap = mallinfo2();
    s.heapInUseKB = long((heap.uordblks + heap.hblkhd) / 1024);
    s.heapFreeKB = long(heap.fordblks / 1024);
    s.sqliteKB = long(sqlite3_memory_used() / 1024);
    s.arenas = mallocArenas();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    s.voluntarySwitches = usage.ru_nvcsw;
    s.involuntarySwitches = usage.ru_nivcsw;
    s.userSeconds = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
    s.systemSeconds = double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    return s;
}

double growthPercent(long from, long to)
{
    return from > 0 ? 100.0 * double(to - from) / double(from) : 0;
}

/// The station's engine link, noting every start the engine reports.
class ObservedLink final : public PlayoutLink {
public:
    struct Start {
        Date at;
        Track track;
        double cutRemaining; ///< what was left of the song on air when it started
    };

    explicit ObservedLink(PlayoutEngine& engine) : m_engine(engine), m_link(engine)
    {
        // Each start is noted before the Auto DJ hears of it.
        connect(&m_link, &PlayoutLink::trackStarted, this, [this](const Track& track) {
            starts.push_back({now(), track, m_remainingBefore});
            Q_EMIT trackStarted(track);
        });
        connect(&m_link, &PlayoutLink::ticked, this, &PlayoutLink::ticked);
        connect(&m_link, &PlayoutLink::songResumed, this, &PlayoutLink::songResumed);
    }

    void installHooks(PlayoutHooks hooks) override { m_link.installHooks(std::move(hooks)); }
    std::optional<std::pair<Track, Transition>> nextItem() override { return m_link.nextItem(); }
    bool isAuto() const override { return m_link.isAuto(); }
    void setAuto(bool on) override { m_link.setAuto(on); }
    bool isPlaying() const override { return m_link.isPlaying(); }
    std::optional<Track> nowPlaying() const override { return m_link.nowPlaying(); }
    double remaining() const override { return m_link.remaining(); }
    void setStatus(const QString& text) override { m_link.setStatus(text); }
    bool startTrack(const Track& track, const Transition& transition) override
    {
        return m_link.startTrack(track, transition);
    }
    std::optional<Track> resumeSnapshot(double minimumRemaining) override
    {
        return m_link.resumeSnapshot(minimumRemaining);
    }

    /// Called before every engine tick, so a start knows what it cut.
    void noteRemaining() { m_remainingBefore = m_engine.isPlaying() ? m_engine.live().remaining() : 0; }

    std::vector<Start> starts;

private:
    PlayoutEngine& m_engine;
    PlayoutEngineLink m_link;
    double m_remainingBefore = 0;
};

struct Library {
    std::vector<Track> music;
    std::optional<int64_t> ids;
    std::optional<int64_t> liners;
};

/// A few real tone files of many lengths, and one link per library track to one of them
/// (the library keys tracks by path).
Library buildLibrary(test::TempStation& station, LibraryStore& library)
{
    constexpr int fileRate = 8000;
    std::vector<std::pair<QString, double>> musicFiles, jingleFiles;
    for (int i = 0; i < 24; ++i) {
        const double seconds = 150 + i * 6.5;
        const QString path = station.path(QStringLiteral("audio/music%1.wav").arg(i));
        test::writeWav(path, {test::signals::sine(220 + 10 * i, seconds, fileRate, -12)}, fileRate);
        musicFiles.emplace_back(path, seconds);
    }
    for (int i = 0; i < 6; ++i) {
        const double seconds = 4 + i * 2;
        const QString path = station.path(QStringLiteral("audio/jingle%1.wav").arg(i));
        test::writeWav(path, {test::signals::sine(880, seconds, fileRate, -12)}, fileRate);
        jingleFiles.emplace_back(path, seconds);
    }

    Library lib;
    lib.ids = library.addCategory(QStringLiteral("Station IDs"), std::nullopt);
    lib.liners = library.addCategory(QStringLiteral("Liners"), std::nullopt);
    auto add = [&](const std::pair<QString, double>& file, int n, TrackType type,
                   std::optional<int64_t> category, const QString& artist, const QString& album) {
        const QString link = station.path(QStringLiteral("library/%1-%2.wav").arg(rawValue(type)).arg(n));
        QFile::link(file.first, link);
        AudioAnalyzer::Result info;
        info.title = QStringLiteral("%1 %2").arg(label(type)).arg(n);
        info.artist = artist;
        info.album = album;
        info.duration = file.second;
        info.cueIn = 0;
        info.cueOut = file.second;
        return library.insertTrack(link, info, category, type);
    };
    // 1,800 songs by 300 artists (two albums each), 100 station IDs and 100 liners.
    for (int n = 0; n < 1800; ++n) {
        const int artist = n % 300;
        if (auto t = add(musicFiles[size_t(n % musicFiles.size())], n, TrackType::music, std::nullopt,
                         QStringLiteral("Artist %1").arg(artist),
                         QStringLiteral("Album %1-%2").arg(artist).arg((n / 300) % 2)))
            lib.music.push_back(*t);
    }
    for (int n = 0; n < 200; ++n)
        add(jingleFiles[size_t(n % jingleFiles.size())], n, TrackType::jingle, n < 100 ? lib.ids : lib.liners,
            QString(), QString());
    return lib;
}

ClockSlot slotOf(SlotKind kind, std::optional<TrackType> type, std::optional<int64_t> category,
                 std::optional<int> hardStart = std::nullopt, int until = 3600, bool fit = false)
{
    ClockSlot s;
    s.kind = kind;
    s.type = type;
    s.categoryID = category;
    s.hardStart = hardStart;
    s.untilSeconds = until;
    s.fitBeforeHard = fit;
    return s;
}

void buildClocks(ClockStore& clocks, const Library& lib)
{
    using K = SlotKind;
    const auto music = TrackType::music;
    const auto jingle = TrackType::jingle;
    const auto day = clocks.createClock(
        "Day", {slotOf(K::item, jingle, lib.ids, 0), slotOf(K::rotation, music, {}, {}, 1800),
                slotOf(K::item, jingle, lib.ids), slotOf(K::rotation, music, {}, {}, 3600, true)});
    const auto drive = clocks.createClock(
        "Drive", {slotOf(K::item, jingle, lib.ids, 0), slotOf(K::item, music, {}),
                  slotOf(K::item, jingle, lib.ids), slotOf(K::rotation, music, {}, {}, 1800, true),
                  slotOf(K::item, jingle, lib.ids, 1800), slotOf(K::rotation, music, {}, {}, 3600, true)});
    const auto night = clocks.createClock(
        "Night", {slotOf(K::item, jingle, lib.ids, 0), slotOf(K::rotation, music, {}, {}, 3600)});
    clocks.beginBatch();
    for (int d = 0; d < 7; ++d)
        for (int h = 0; h < 24; ++h) {
            const bool isDrive = (h >= 6 && h < 10) || (h >= 16 && h < 20);
            clocks.write(isDrive ? drive : (h >= 10 && h < 16) ? day : night, d, h);
        }
    clocks.notifyPlanChanged();
    clocks.endBatch();
}

} // namespace

int main(int argc, char** argv)
{
    // As the program does at its start.
    HeapPolicy::applyAtStart();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    // --hours=N shortens the day for a quick look; other arguments (of the bench runner) are ignored.
    double kHours = 24;
    for (const QString& arg : app.arguments())
        if (arg.startsWith(QStringLiteral("--hours=")))
            kHours = std::clamp(arg.mid(8).toDouble(), 1.0, 168.0);
    test::TempStation station;
    registerStationDefaults(UserDefaults::standard());
    // AUTO goes on ten minutes before Monday 00:00 local time; the day is counted from there.
    const Date start = fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    SimulatedClock clock(start - 600);

    Database db(station.path("radio.sqlite"));
    LibraryStore library(db);
    ClockStore clocks(db);
    TimedEventStore events(db);
    const Library lib = buildLibrary(station, library);
    buildClocks(clocks, lib);
    // A liner over the music every quarter hour, between the hard starts.
    db.exec("INSERT INTO timed_events(name, category_id, repeat_mode, seconds_past_hour, times_per_hour, "
            "interrupt, transition, stay) VALUES ('Liner', ?, 'hourly', 450, 4, 1, 'crossfade', 'duck')",
            {*lib.liners});
    events.reload();

    auto options = PlayoutEngine::Options::offline(kRate);
    PlayoutEngine engine(std::move(options));
    NowPlayingCenter nowPlaying;
    ObservedLink link(engine);
    // Room for every start of the run up front (about 24 an hour), so the soak's own record
    // does not show in the station's heap figures.
    link.starts.reserve(size_t(kHours * 64));
    AutoDJ dj(library, clocks, events, link, nowPlaying);
    QObject::connect(&clocks, &ClockStore::planChanged, [&dj] { dj.rebuildAutoQueue(false); });

    const bool verbose = qEnvironmentVariableIsSet("SOAK_VERBOSE");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // One sample at the start and one at the end of every simulated hour; each hour's row
    // shows memory as it stands then and what the hour itself spent.
    std::vector<ProcessSample> hours{sampleProcess()};
    std::vector<double> hourWall{0};
    ProcessSample firstTrimmed;
    std::printf("Auto DJ soak, per simulated hour (MB; switches and seconds are the hour's own):\n"
                "  hour  resident  anon  heap used  heap free  arenas  threads  voluntary  involuntary"
                "  user s  system s  wall s\n");
    const auto printHour = [&](size_t h) {
        const ProcessSample& s = hours[h];
        const ProcessSample& p = hours[h - 1];
        std::printf("  %4zu  %8.1f  %4.1f  %9.1f  %9.1f  %6d  %7d  %9ld  %11ld  %6.1f  %8.1f  %6.1f\n", h,
                    s.residentKB / 1024.0, s.anonymousKB / 1024.0, s.heapInUseKB / 1024.0,
                    s.heapFreeKB / 1024.0, s.arenas, s.threads, s.voluntarySwitches - p.voluntarySwitches,
                    s.involuntarySwitches - p.involuntarySwitches, s.userSeconds - p.userSeconds,
                    s.systemSeconds - p.systemSeconds, hourWall[h] - hourWall[h - 1]);
    };
    QElapsedTimer wall;
    wall.start();
    dj.setAuto(true);

    const double silentPeak = std::pow(10.0, -50.0 / 20);
    const int ticksPerHour = 3600 * PlayoutEngine::kTickHz;
    const int ticks = int(kHours * ticksPerHour);
    long silentTicks = 0;
    for (int i = 0; i < ticks; ++i) {
        clock.advance(kTick);
        const auto frames = engine.renderOffline(kTickFrames);
        float peak = 0;
        for (const auto& channel : frames)
            for (float s : channel)
                peak = std::max(peak, std::abs(s));
        if (peak < silentPeak)
            ++silentTicks;
        QCoreApplication::processEvents();
        link.noteRemaining();
        engine.tick();
        if ((i + 1) % ticksPerHour == 0) {
            hours.push_back(sampleProcess());
            hourWall.push_back(wall.elapsed() / 1000.0);
            printHour(hours.size() - 1);
            if (hours.size() == 2) {
                // The same look as at the end, right after the free pages go back: the two
                // samples compare what the station holds, not where each fell between trims.
                HeapPolicy::giveBackFreePages();
                firstTrimmed = sampleProcess();
            }
        }
    }
    const double elapsed = wall.elapsed() / 1000.0;
    // Before the tallies below, whose own records would count as the station's.
    const ProcessSample last = sampleProcess();

    // Fixed-time starts: every top of hour (and the drive clocks' half hours), every liner.
    std::vector<std::pair<Date, std::optional<int64_t>>> due;
    const Date end = now();
    for (int h = 0; Date(start + h * 3600.0) < end; ++h) {
        const Date top = start + h * 3600.0;
        due.emplace_back(top, lib.ids);
        if ((h % 24 >= 6 && h % 24 < 10) || (h % 24 >= 16 && h % 24 < 20))
            due.emplace_back(top + 1800, lib.ids);
        for (int k = 0; k < 4; ++k)
            due.emplace_back(top + 450 + k * 900, lib.liners);
    }
    // Only what had its whole window inside the run.
    std::erase_if(due, [end](const auto& d) { return d.first + 120 > end; });
    int late = 0;
    double worstLateness = 0;
    double largestDrift = 0;
    for (const auto& [when, category] : due) {
        const ObservedLink::Start* hit = nullptr;
        for (const auto& s : link.starts)
            if (s.at >= when - 0.03 && s.at <= when + 120 && s.track.categoryID == category) {
                hit = &s;
                break;
            }
        const double lateness = hit ? hit->at - when : 120;
        worstLateness = std::max(worstLateness, lateness);
        if (lateness > kTick + 1e-6)
            ++late;
        if (verbose)
            std::printf("  due %s lateness %.4f\n", qPrintable(toDateTime(when).toString("ddd HH:mm:ss")),
                        lateness);
        if (hit && category == lib.ids && std::fmod(when - start, 3600) == 0)
            largestDrift = std::max(largestDrift, hit->cutRemaining);
    }

    // Songs by the same artist closer than the separation (a resumed song is the same play).
    const double separation = settings::artistSeparationMinutes.read() * 60.0;
    std::map<QString, std::pair<Date, int64_t>> lastByArtist;
    int violations = 0, songs = 0;
    for (const auto& s : link.starts) {
        if (s.track.type != TrackType::music)
            continue;
        const QString key = ClockPlanner::separationKey(s.track.artist);
        const auto it = lastByArtist.find(key);
        if (it != lastByArtist.end() && it->second.second == s.track.id)
            continue;
        ++songs;
        if (it != lastByArtist.end() && s.at - it->second.first < separation)
            ++violations;
        lastByArtist[key] = {s.at, s.track.id};
    }

    std::printf("Auto DJ soak: %.0f simulated hours, %zu starts, %d songs\n", kHours, link.starts.size(),
                songs);
    std::printf("  dead air                         %.2f s (goal 0)\n", silentTicks * kTick);
    std::printf("  fixed-time starts later than a tick  %d of %zu, worst %.3f s late (goal 0)\n", late,
                due.size(), worstLateness);
    std::printf("  artist-separation violations     %d\n", violations);
    std::printf("  largest drift at the top of an hour  %.1f s of song cut\n", largestDrift);
    // Memory is compared from the end of the first hour, once the decoders and caches are warm.
    if (hours.size() > 2) {
        const ProcessSample& first = hours[1];
        std::printf("  resident memory                  %ld kB at start, %ld kB after 1 h, %ld kB at end "
                    "(%+.1f %% since hour 1, goal < 2 %%)\n",
                    hours[0].residentKB, first.residentKB, last.residentKB,
                    growthPercent(first.residentKB, last.residentKB));
        std::printf("  heap in use                      %ld kB after 1 h, %ld kB at end (%+.1f %%)\n",
                    first.heapInUseKB, last.heapInUseKB, growthPercent(first.heapInUseKB, last.heapInUseKB));
        std::printf("  malloc arenas                    %d after 1 h, %d at end\n", first.arenas,
                    last.arenas);
        QElapsedTimer trim;
        trim.start();
        HeapPolicy::giveBackFreePages();
        const double trimMs = trim.nsecsElapsed() / 1e6;
        const ProcessSample trimmed = sampleProcess();
        std::printf("  free heap pages given back       in %.2f ms (as the tick does every 5 minutes)\n",
                    trimMs);
        // Where the growth went: by what holds the resident memory, and of the heaps' share
        // what the program holds and the free pages the tick's next trim gives back (freed since
        // the last one); the rest of the heaps' growth is free memory the trim cannot give back
        // (pieces smaller than a page between blocks in use).
        const auto delta = [](long a, long b) { return b - a; };
        const ResidentAnonymous& a = first.anonymous;
        const ResidentAnonymous& b = last.anonymous;
        std::printf(
            "  resident growth since hour 1     %+ld kB: main heap %+ld, thread heaps %+ld, stacks %+ld, "
            "other anonymous %+ld, mapped files %+ld\n",
            last.residentKB - first.residentKB, delta(a.mainHeapKB, b.mainHeapKB),
            delta(a.threadHeapsKB, b.threadHeapsKB), delta(a.stacksKB, b.stacksKB),
            delta(a.otherKB, b.otherKB), last.fileKB - first.fileKB);
        std::printf(
            "  resident anonymous at end        main heap %ld kB, thread heaps %ld, stacks %ld, other %ld\n",
            b.mainHeapKB, b.threadHeapsKB, b.stacksKB, b.otherKB);
        const long untrimmed =
            (last.residentKB - trimmed.residentKB) - (first.residentKB - firstTrimmed.residentKB);
        std::printf(
            "  of the heaps' growth             in use %+ld kB (large blocks mapped on their own too; SQLite "
            "%+ld), free pages not yet given back %+ld kB\n",
            last.heapInUseKB - first.heapInUseKB, last.sqliteKB - first.sqliteKB, untrimmed);
        std::printf("  resident right after a trim      %ld kB after 1 h, %ld kB at end (%+.1f %%)\n",
                    firstTrimmed.residentKB, trimmed.residentKB,
                    growthPercent(firstTrimmed.residentKB, trimmed.residentKB));
    } else {
        std::printf("  resident memory                  %ld kB at start, %ld kB at end\n",
                    hours[0].residentKB, last.residentKB);
    }
    std::printf("  context switches per sim. hour   %.0f voluntary, %.0f involuntary\n",
                (last.voluntarySwitches - hours[0].voluntarySwitches) / kHours,
                (last.involuntarySwitches - hours[0].involuntarySwitches) / kHours);
    std::printf("  processor time per sim. hour     %.1f s user, %.1f s system\n",
                (last.userSeconds - hours[0].userSeconds) / kHours,
                (last.systemSeconds - hours[0].systemSeconds) / kHours);
    std::printf("  speed                            %.0f× real time (%.1f s wall)\n", kHours * 3600 / elapsed,
                elapsed);
    return 0;
}
