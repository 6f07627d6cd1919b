/*
 * Drives the demo station's installation and removal over real stores in a temporary home, and its
 * spoken station IDs mostly through small shell scripts in place of a speech program. An
 * installation goes on after the call that starts it returns, so the tests run the event loop
 * until the demo is no longer busy and the importer's status is empty, and look at the stores only
 * then. The last test uses the build's own demo audio and plays two simulated hours through an
 * offline engine, with the clock moved by hand.
 */
#include "starter/DemoStation.h"

#include "audio/file/AudioFiles.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "playout/NowPlayingCenter.h"
#include "playout/PlayoutEngine.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/PlayoutEngineLink.h"
#include "scheduling/TimedEventStore.h"
#include "carts/CartBank.h"
#include "core/AppPaths.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "library/LibraryStore.h"
#include "scheduling/ClockStore.h"
#include "station/AppState.h"
#include "support/DemoAudioSet.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "voice/StationIDProductionStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTest>
#include <QThreadPool>

#include <sys/stat.h>

using namespace quorvane;
using namespace std::chrono_literals;
using test::makeDemoAudio;
using test::writeTone;
namespace sig = test::signals;

namespace {

constexpr int kRate = 44100;

/// A stand-in for the speech command: copies a prepared WAV to the "-w" file, or behaves as
/// the script's body says.
QString speechScript(const QString& path, const QString& body)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // Each pass drops one argument, and -w and -v drop their value too, so the options may come in
    // any order and unknown ones are skipped. Reading standard input to its end keeps the writer
    // of the text from meeting a closed pipe. The body can then use $out and $voice.
    f.write(("#!/bin/sh\n"
             "out=''; voice=''\n"
             "while [ $# -gt 0 ]; do case \"$1\" in -w) out=\"$2\"; shift;; -v) voice=\"$2\"; shift;; esac; "
             "shift; done\n"
             "cat > /dev/null\n" +
             body + "\n")
                .toUtf8());
    // Closing writes out the buffered text, and Linux refuses to run a file that is still open for
    // writing.
    f.close();
    ::chmod(QFile::encodeName(path).constData(), 0755);
    return path;
}

/// A station on the real stores, with a demo station over a tiny demo set and a scripted
/// speech command that "speaks" a tone.
struct DemoFixture {
    // The order of these members matters: demo is built from state's stores and must be destroyed
    // before them, and home has to be there first and go last.
    test::TempStation home;
    AppState state;
    QString audio = makeDemoAudio(home.path("demo-audio/DemoStation"));
    QString voice = home.path("voice.wav");
    DemoStation demo{state.library(), state.clocks(), state.carts(), state.stationIDProduction(),
                     DemoStation::Sources{audio, speechSource()}};

    // Runs after demo has been built, which is early enough because the script copies the file
    // only when an installation calls it.
    DemoFixture() { writeTone(voice, 2, 500); }

    DemoStationIDs::Speech speechSource()
    {
        // Called while the members are still being initialised, so it may use nothing but home.
        return {speechScript(home.path("say.sh"), "cp \"" + home.path("voice.wav") + "\" \"$out\""), 10s};
    }
    bool settle(std::chrono::milliseconds limit = 60s)
    {
        // The wait runs the event loop, which queued signals need to arrive. The importer is asked
        // as well because some tests start imports of their own while the demo is idle. The result
        // is false when the limit passes first.
        return QTest::qWaitFor(
            [&] { return !demo.busy() && state.library().importer().importStatus().isEmpty(); },
            int(limit.count()));
    }
    std::optional<int64_t> category(const QStringList& path)
    {
        // Goes down one level for each name and compares the parent too, so a "Music" elsewhere in
        // the tree does not match. A missing level ends the search with no id.
        std::optional<int64_t> parent;
        for (const QString& name : path) {
            std::optional<int64_t> found;
            for (const LibraryCategory& c : state.library().categories())
                if (c.name == name && c.parentID == parent)
                    found = c.id;
            if (!found)
                return std::nullopt;
            parent = found;
        }
        return parent;
    }
    const HourClock* clockNamed(const QString& name)
    {
        // The first clock with the name, or null when there is none.
        for (const HourClock& c : state.clocks().clocks())
            if (c.name == name)
                return &c;
        return nullptr;
    }
};

} // namespace

TEST(DemoStation, InstallsCategoriesClockScheduleAndPadsWithoutTouchingTheOperatorsOwn)
{
    DemoFixture f;
    // The operator's own clock in Monday 00:00, and all but ten pads in use.
    const auto own = f.state.clocks().createClock("Morning", {});
    ASSERT_TRUE(own);
    ASSERT_TRUE(f.state.clocks().write(*own, 0, 0));
    const QString ownFile = f.home.path("own/pad.wav");
    writeTone(ownFile, 1);
    // The slots left empty are 3, 17, 31 and so on up to 129, ten in all. 143 would fit the same
    // pattern, but the second condition fills it.
    for (int slot = 0; slot < CartBank::kPadCount; ++slot)
        if (slot % 14 != 3 || slot > 140)
            f.state.carts().assign(slot, ownFile);
    int notices = 0;
    // Connected after the operator's own clock is written, so only changes made by the
    // installation are counted.
    QObject::connect(&f.state.clocks(), &ClockStore::planChanged, [&] { ++notices; });

    f.demo.install(false);
    // Busy must already hold when install returns; the second call below depends on it.
    EXPECT_TRUE(f.demo.busy());
    EXPECT_EQ(f.demo.status(), "Setting up the demo station…");
    f.demo.install(false); // ignored while busy
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.demo.status(), "Demo station ready. Press AUTO to put it on air.");
    EXPECT_TRUE(f.demo.isInstalled());
    EXPECT_FALSE(f.demo.showWelcome()) << "only a first run shows the banner";

    const auto root = f.category({"Demo Station"});
    ASSERT_TRUE(root);
    for (const char* sub : {"Music", "Station IDs", "Jingles", "Sweepers"})
        EXPECT_TRUE(f.category({"Demo Station", sub})) << sub;
    // The small demo set has two songs, and the scripted speech delivers all three IDs.
    EXPECT_EQ(f.state.library().tracks(f.category({"Demo Station", "Music"})).size(), 2u);
    EXPECT_EQ(f.state.library().tracks(f.category({"Demo Station", "Station IDs"})).size(), 3u);

    const HourClock* hour = f.clockNamed("Demo Hour");
    ASSERT_TRUE(hour);
    ASSERT_EQ(hour->slots.size(), 9u);
    const auto ids = f.category({"Demo Station", "Station IDs"});
    const auto music = f.category({"Demo Station", "Music"});
    const auto sweepers = f.category({"Demo Station", "Sweepers"});
    EXPECT_EQ(hour->slots[0].hardStart, 0);
    EXPECT_EQ(hour->slots[0].subcategoryID, ids);
    EXPECT_EQ(hour->slots[1].kind, SlotKind::rotation);
    EXPECT_EQ(hour->slots[1].subcategoryID, music);
    // 900 s is a quarter past the hour; the 3480 s of slot 7 below is 58 minutes past, where the
    // fill before the next hard start ends.
    EXPECT_EQ(hour->slots[1].untilSeconds, 900);
    EXPECT_EQ(hour->slots[2].overlapSeconds, 1);
    EXPECT_TRUE(hour->slots[7].fitBeforeHard);
    EXPECT_EQ(hour->slots[7].untilSeconds, 3480);
    EXPECT_EQ(hour->slots[8].subcategoryID, sweepers);
    EXPECT_EQ(hour->slots[8].type, TrackType::jingle);
    for (const ClockSlot& s : hour->slots)
        EXPECT_EQ(s.categoryID, root);

    EXPECT_EQ(f.state.clocks().schedule().at(0), *own) << "a cell with a clock keeps it";
    EXPECT_EQ(f.state.clocks().schedule().size(), 168u);
    // Key 167 is Sunday 23:00, the last hour of the week. Together with the size of 168 it shows
    // that the schedule was filled to its end.
    EXPECT_EQ(f.state.clocks().schedule().at(7 * 24 - 1), hour->id);
    EXPECT_EQ(notices, 1) << "one plan change for the whole week";

    // Ten empty pads: the three IDs, the four jingles, then the first three sweepers.
    QStringList loaded;
    // Visits the ten pads left empty above. Files are placed in name order within each group, so
    // after seven IDs and jingles three pads remain and "Sweeper - Rise" gets none.
    for (int slot = 3; slot <= 129; slot += 14)
        loaded << QFileInfo(f.state.carts().cart(slot).path).fileName();
    EXPECT_EQ(loaded,
              (QStringList{"Demo Radio ID 1.m4a", "Demo Radio ID 2.m4a", "Demo Radio ID 3.m4a",
                           "Jingle - 2.m4a", "Jingle - 3.m4a", "Jingle - 4.m4a", "Jingle - Bright.m4a",
                           "Sweeper - 2.m4a", "Sweeper - 3.m4a", "Sweeper - 4.m4a"}));
    EXPECT_EQ(f.state.carts().cart(0).path, ownFile);

    const StationIDProduction production = f.state.stationIDProduction().production();
    ASSERT_TRUE(production.bed);
    // The bed is taken from the demo's copy in the station's folder and not from the audio it was
    // installed from.
    EXPECT_EQ(production.bed->path, DemoStation::demoFolder() + "/Beds/Station ID Bed.m4a");
    EXPECT_EQ(production.intro->name, "Sweeper - Rise");
}

TEST(DemoStation, TheFirstStartOffersItOnceAndOnlyToAnEmptyStationWithDemoAudio)
{
    struct Case {
        const char* name;
        bool track, clock, audio, installs;
    };
    // Only the first case may install; each of the others breaks one condition.
    for (const Case c :
         {Case{"empty", false, false, true, true}, Case{"a track", true, false, true, false},
          Case{"a clock", false, true, true, false}, Case{"no demo audio", false, false, false, false}}) {
        SCOPED_TRACE(c.name);
        test::TempStation home;
        AppState state;
        if (c.track) {
            const QString file = home.path("own.wav");
            writeTone(file, 1);
            state.library().importer().importFiles({file}, std::nullopt, TrackType::music);
            // The import has to finish before the demo looks, or the library would still be empty
            // and the case would test nothing.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return state.library().importer().importStatus().isEmpty(); }, 30000));
        }
        if (c.clock)
            state.clocks().createClock("Mine", {});
        const QString audio = c.audio ? makeDemoAudio(home.path("audio")) : home.path("nothing");
        // A command that exits with 1 at once, so no station ID is ever spoken.
        DemoStation demo{state.library(), state.clocks(), state.carts(), state.stationIDProduction(),
                         DemoStation::Sources{audio, {"/bin/false", 5s}}};
        demo.installIfFirstRun();
        EXPECT_TRUE(settings::demoStationOffered.read()) << "the offer is marked made whatever follows";
        // An installation that starts makes the demo busy before the call returns, so this tells
        // at once whether the offer was taken up.
        EXPECT_EQ(demo.busy(), c.installs);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !demo.busy() && state.library().importer().importStatus().isEmpty(); }, 60000));
        EXPECT_EQ(demo.isInstalled(), c.installs);
        EXPECT_EQ(demo.showWelcome(), c.installs);
        if (c.installs) {
            // No speech: the jingles stand in for the IDs; with the songs and sweepers, ten files.
            const auto root = state.library().ensurePath({"Demo Station"}, std::nullopt);
            // Two songs, four jingles and four sweepers. Asking for the root counts the tracks in
            // its subcategories as well.
            EXPECT_EQ(state.library().tracks(root).size(), 10u);
            // Never again, even with the demo removed and the station empty once more.
            demo.remove(true);
            demo.installIfFirstRun();
            EXPECT_FALSE(demo.busy());
        }
    }
}

TEST(DemoStation, AFirstStartCutShortIsMadeWholeAtTheNextStart)
{
    enum class Cut { duringTheCopy, whileFilingTracks };
    // Each round starts an installation, breaks it off at a different stage and then lets a second
    // set of stores in the same home finish it.
    for (const Cut cut : {Cut::duringTheCopy, Cut::whileFilingTracks}) {
        SCOPED_TRACE(cut == Cut::duringTheCopy ? "during the copy" : "while filing the tracks");
        test::TempStation home;
        const QString audio = makeDemoAudio(home.path("audio"));
        const DemoStation::Sources sources{audio, {"/bin/false", 5s}};
        {
            // Leaving this scope destroys the demo and its stores, which plays the part of the
            // process ending. In the first case that happens while the copy is under way.
            AppState state;
            DemoStation demo{state.library(), state.clocks(), state.carts(), state.stationIDProduction(),
                             sources};
            // The process dies before the installation's last step: from the first import
            // on, the demo never hears from the library again.
            std::optional<QSignalBlocker> dies;
            std::optional<QSignalBlocker> importerDies;
            // The context object of the connection below. Declared after the two blockers, it is
            // destroyed before them, which disconnects the lambda while what it captures still
            // exists.
            QObject watcher;
            if (cut == Cut::whileFilingTracks)
                QObject::connect(
                    &state.library().importer(), &LibraryImporter::importStatusChanged, &watcher, [&] {
                        if (!dies && state.library().importer().importStatus().startsWith("Importing")) {
                            // Blocking both objects silences their signals, while the import
                            // itself runs on and its status can still be polled. The check of dies
                            // above makes this happen once.
                            dies.emplace(state.library());
                            importerDies.emplace(state.library().importer());
                        }
                    });
            demo.installIfFirstRun();
            ASSERT_TRUE(demo.busy());
            if (cut == Cut::whileFilingTracks) {
                // The demo can no longer become idle by itself, so this waits for the importer
                // alone.
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return dies && state.library().importer().importStatus().isEmpty(); }, 60000));
                // Nor were the last tracks stored: take them out again.
                QSet<int64_t> unstored;
                for (const Track& t : state.library().tracks())
                    if (t.path.contains("Sweeper"))
                        unstored.insert(t.id);
                // Makes sure the cut really left something undone; otherwise the second start
                // would have nothing to repair.
                ASSERT_FALSE(unstored.isEmpty());
                state.library().removeTracks(unstored);
            }
            // The mark is on disk while the installation runs, not only in memory.
            EXPECT_TRUE(
                UserDefaults(UserDefaults::standard().filePath()).value("demoStation.installing").toBool());
        }
        // Work still running from the first start must end before the second begins, or the two
        // would write to the same folder.
        QThreadPool::globalInstance()->waitForDone();
        // Drops the settings object held by the process, so the next start depends on what was
        // saved to disk.
        UserDefaults::resetStandard();

        AppState state;
        DemoStation demo{state.library(), state.clocks(), state.carts(), state.stationIDProduction(),
                         sources};
        EXPECT_FALSE(demo.isInstalled()) << "a half-made demo is not installed";
        // The offer was already marked as made by the first start; it is the mark of an unfinished
        // installation that lets this one run.
        demo.installIfFirstRun();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !demo.busy() && state.library().importer().importStatus().isEmpty(); }, 60000));
        EXPECT_TRUE(demo.isInstalled());
        EXPECT_TRUE(demo.showWelcome());
        EXPECT_FALSE(settings::demoStationInstalling.read());
        // Counts only categories at the top level, so a second root made by the repeated
        // installation would show up here.
        int roots = 0;
        for (const LibraryCategory& c : state.library().categories())
            roots += c.name == "Demo Station" && !c.parentID;
        ASSERT_EQ(roots, 1);
        EXPECT_EQ(state.library().tracks(state.library().ensurePath({"Demo Station"}, std::nullopt)).size(),
                  10u);
        // The same ten as under the root: no track was filed twice or left outside the demo's
        // categories.
        EXPECT_EQ(state.library().tracks().size(), 10u);
        int clocks = 0;
        for (const HourClock& c : state.clocks().clocks())
            clocks += c.name == "Demo Hour";
        EXPECT_EQ(clocks, 1);
        EXPECT_EQ(state.clocks().schedule().size(), 168u);
        QStringList pads;
        for (int slot = 0; slot < CartBank::kPadCount; ++slot)
            if (!state.carts().cart(slot).path.isEmpty())
                pads << state.carts().cart(slot).path;
        // Four of each. There are no ID files because the speech command fails in this test.
        EXPECT_EQ(pads.size(), 8) << "the jingles and sweepers once each";
        // A set keeps each path once, so equal sizes mean that no file sits on two pads.
        EXPECT_EQ(pads.size(), QSet<QString>(pads.begin(), pads.end()).size());
    }
}

TEST(DemoStation, RemovalTakesOutExactlyTheDemoAndLeavesASiblingFolderAlone)
{
    DemoFixture f;
    f.demo.install(false);
    ASSERT_TRUE(f.settle());
    // A demo song moved into the operator's own category goes too.
    const auto mine = f.state.library().ensurePath({"Mine"}, std::nullopt);
    const auto song = f.state.library().tracks(f.category({"Demo Station", "Music"})).at(0).id;
    // Removal cannot go by category alone after this, since the song no longer lies under the
    // demo's root.
    f.state.library().moveTracks({song}, mine);
    // Files in a sibling folder whose name only begins like the demo's are the operator's.
    const QString sibling = f.home.appFolder() + "/Demo Station 2/own.m4a";
    writeTone(sibling, 1);
    f.state.library().importer().importFiles({sibling}, mine, TrackType::music);
    ASSERT_TRUE(f.settle());
    f.state.carts().assign(143, sibling);

    // Not while the library imports: the imports would file rows for deleted files.
    const QString late = f.home.path("late.wav");
    writeTone(late, 1);
    f.state.library().importer().importFiles({late}, mine, TrackType::music);
    // The import started above is still running, so the call must leave everything in place. The
    // same call after settling does the work.
    f.demo.remove(false);
    EXPECT_TRUE(f.demo.isInstalled());
    ASSERT_TRUE(f.settle());

    f.demo.remove(false);
    EXPECT_EQ(f.demo.status(), "Demo station removed. Your own music, clocks and carts weren't touched.");
    EXPECT_FALSE(f.demo.isInstalled());
    EXPECT_FALSE(f.category({"Demo Station"}));
    EXPECT_FALSE(f.clockNamed("Demo Hour"));
    EXPECT_FALSE(QFileInfo::exists(DemoStation::demoFolder()));
    EXPECT_FALSE(f.state.stationIDProduction().production().hasElements());
    QStringList left;
    for (const Track& t : f.state.library().tracks())
        left << QFileInfo(t.path).fileName();
    left.sort();
    // Both files lie in the operator's own category, and the demo song that was moved there is
    // gone.
    EXPECT_EQ(left, (QStringList{"late.wav", "own.m4a"}));
    EXPECT_EQ(f.state.carts().cart(143).path, sibling);
    // The demo had filled pads from the front of the empty bank; every one below the operator's
    // pad must be clear again.
    for (int slot = 0; slot < 143; ++slot)
        EXPECT_TRUE(f.state.carts().cart(slot).path.isEmpty()) << slot;
    EXPECT_TRUE(QFileInfo::exists(sibling));
}

TEST(DemoStation, ACopyFailureIsSaidAndTouchesNoStore)
{
    DemoFixture f;
    // A FIFO in the demo audio cannot be copied.
    ASSERT_EQ(::mkfifo(QFile::encodeName(f.audio + "/Music/pipe").constData(), 0600), 0);
    f.demo.install(false);
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(f.demo.status().startsWith("Couldn't copy the demo audio: "))
        << f.demo.status().toStdString();
    // Something has to follow the colon: the message must carry a reason as well as the fixed
    // words.
    EXPECT_GT(f.demo.status().size(), QString("Couldn't copy the demo audio: ").size());
    // The copy comes before any change to the stores, so its failure leaves no category, clock,
    // pad or production element behind.
    EXPECT_FALSE(f.category({"Demo Station"}));
    EXPECT_TRUE(f.state.clocks().clocks().empty());
    EXPECT_TRUE(f.state.carts().cart(0).path.isEmpty());
    EXPECT_FALSE(f.state.stationIDProduction().production().hasElements());
}

TEST(DemoStationIDs, SpeechCountsOnlyAnExitOfZeroWithMoreThan4096BytesAndIsKilledWhenItHangs)
{
    test::TempStation home;
    struct Case {
        const char* name;
        QString body;
        std::optional<QString> voice;
        bool spoken;
    };
    // The size limit is strict: 4096 bytes fail and one more passes. A nonzero exit fails whatever
    // was written, here 9000 bytes.
    const Case cases[] = {
        {"4096 bytes", "head -c 4096 /dev/zero > \"$out\"", std::nullopt, false},
        {"4097 bytes", "head -c 4097 /dev/zero > \"$out\"", std::nullopt, true},
        {"exit 1", "head -c 9000 /dev/zero > \"$out\"; exit 1", std::nullopt, false},
        {"hangs", "sleep 30", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share this path, so the hanging one may find the 9000 bytes of the case before
        // it and must still report failure.
        const QString out = home.path("out.wav");
        const DemoStationIDs::Speech speech{speechScript(home.path("say.sh"), c.body), 300ms};
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(DemoStationIDs::speak("Hello", out, c.voice, speech), c.spoken);
        // Far above the limit of 300 ms to allow for a slow machine, yet well below the 30 s the
        // hanging script would sleep.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    }
}

TEST(DemoStationIDs, AMissingVoiceFallsBackToTheDefaultAndAMissingBedKeepsTheRawSpeech)
{
    test::TempStation home;
    const QString demo = makeDemoAudio(home.path("copy"));
    const QString voice = home.path("voice.wav");
    writeTone(voice, 2, 500);
    // Refuses the asked-for voice; speaks with the default one.
    const DemoStationIDs::Speech speech{
        speechScript(home.path("say.sh"), "[ -n \"$voice\" ] && exit 1; cp \"" + voice + "\" \"$out\""), 10s};
    // Without the bed there is nothing to mix the voice with, so the results below keep the .wav
    // ending of the raw speech.
    QFile::remove(demo + "/Beds/Station ID Bed.m4a");
    QDir().mkpath(demo + "/Station IDs");
    QFile old(demo + "/Station IDs/Demo Radio ID 2.wav");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Three bytes, far below the 4096 that speech must exceed, so the size check at the end can
    // tell the old file from a new one.
    old.write("old");
    old.close();

    const QStringList made = DemoStationIDs::makeStationIDs(demo, speech);
    QStringList names;
    for (const QString& m : made)
        names << QFileInfo(m).fileName();
    EXPECT_EQ(names, (QStringList{"Demo Radio ID 1.wav", "Demo Radio ID 2.wav", "Demo Radio ID 3.wav"}));
    EXPECT_GT(QFileInfo(demo + "/Station IDs/Demo Radio ID 2.wav").size(), 4096)
        << "the old file was replaced";
}

TEST(DemoStationIDs, RealSpeechMakesThreeProducedIDs)
{
    if (!QFileInfo::exists("/usr/bin/espeak-ng"))
        GTEST_SKIP() << "espeak-ng is not installed";
    test::TempStation home;
    const QString demo = makeDemoAudio(home.path("copy"));
    // No speech command is passed, so the default one is used, which is why the test is skipped
    // without espeak-ng.
    const QStringList made = DemoStationIDs::makeStationIDs(demo);
    ASSERT_EQ(made.size(), 3);
    for (const QString& id : made) {
        SCOPED_TRACE(id.toStdString());
        // With the bed in place the speech is produced into an .m4a file; the raw speech would end
        // in .wav.
        EXPECT_TRUE(id.endsWith(".m4a"));
        const auto channels = audio::AudioFiles::read(QFile::encodeName(id).toStdString(), 0, 0, kRate);
        ASSERT_FALSE(channels.empty());
        EXPECT_GT(double(channels[0].size()) / kRate, 2.0);
        // Rules out a file that has the right length but holds next to no sound.
        EXPECT_GT(sig::peakDB(channels[0]), -20.0);
    }
}

TEST(DemoStation, AFreshStationGoesOnAirWithTheDemoAndPlaysTwoHoursWithoutDeadAir)
{
    // The whole first start on the real stores, the build's demo audio and real speech, with
    // the engine on the offline renderer and the hours on the simulated clock.
    test::TempStation home;
    // Ten minutes before the hour, so the two hours played below cross both 11:00 and 12:00.
    SimulatedClock clock(fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(10, 50))));
    Database db(AppPaths::databasePath());
    LibraryStore library(db);
    ClockStore clocks(db);
    TimedEventStore events(db);
    NowPlayingCenter nowPlaying;
    constexpr int rate = 16000; // enough to hear the hours, and three times faster to render
    auto options = PlayoutEngine::Options::offline(rate);
    PlayoutEngine engine(std::move(options));
    PlayoutEngineLink link(engine);
    AutoDJ dj(library, clocks, events, link, nowPlaying);
    // The installation changes the schedule, and the queue has to be planned anew from it.
    QObject::connect(&clocks, &ClockStore::planChanged, [&] { dj.rebuildAutoQueue(false); });
    QObject::connect(&library, &LibraryStore::categoriesDeleted, &clocks, &ClockStore::reload);
    CartBank carts(engine, db);
    StationIDProductionStore production;
    // Built without sources, so it uses the default demo audio and speech command.
    DemoStation demo(library, clocks, carts, production);
    ASSERT_TRUE(demo.hasDemoAudio()) << "the build makes the demo audio";

    demo.installIfFirstRun();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !demo.busy() && library.importer().importStatus().isEmpty(); }, 120000));
    ASSERT_TRUE(demo.showWelcome());
    const auto ids = library.ensurePath({"Demo Station", "Station IDs"}, std::nullopt);
    // Needs real speech: when no ID can be spoken, jingles take their place, and this category
    // would not hold three tracks.
    ASSERT_EQ(library.tracks(ids).size(), 3u);
    QSet<int64_t> idTracks;
    for (const Track& t : library.tracks(ids))
        idTracks.insert(t.id);

    dj.setAuto(true);
    ASSERT_TRUE(engine.isPlaying());
    QStringList songs;
    std::optional<Date> idAtTheHour;
    // Runs on each change of the playing item. Songs are counted once by title, so repeats do not
    // help to reach the number asked for at the end.
    QObject::connect(&engine, &PlayoutEngine::nowPlayingChanged, [&] {
        if (const auto t = engine.nowPlaying()) {
            if (t->type == TrackType::music && !songs.contains(t->title))
                songs << t->title;
            const Date top = fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(11, 0)));
            // Takes only the first ID that starts at 10:59:55 or later and keeps its distance from
            // 11:00 in seconds, negative when early. An ID that came first at 11:15 would give 900
            // and fail the check below.
            if (idTracks.contains(t->id) && !idAtTheHour && clock.now() >= top - 5)
                idAtTheHour = clock.now() - top;
        }
    });
    int silentTicks = 0, longestSilence = 0;
    bool deadAir = false;
    // Each round moves the clock by one tick, renders that much sound, delivers pending events and
    // then lets the engine act. The division of the rate is in whole frames, so clock and sound
    // stay level only if kTickHz divides 16000: at 30 ticks, 533 frames a round would lose 10
    // frames a second.
    for (int i = 0; i < 2 * 3600 * PlayoutEngine::kTickHz; ++i) {
        clock.advance(1.0 / PlayoutEngine::kTickHz);
        float peak = 0;
        for (const auto& channel : engine.renderOffline(rate / PlayoutEngine::kTickHz))
            for (float x : channel)
                peak = std::max(peak, std::abs(x));
        // No event loop runs here, so queued signals and results from other threads arrive only
        // through this call.
        QCoreApplication::processEvents();
        engine.tick();
        // Counts ticks in a row whose peak stays under 0.001, which is -60 dB; one louder tick
        // starts the count again.
        silentTicks = peak < 0.001f ? silentTicks + 1 : 0;
        longestSilence = std::max(longestSilence, silentTicks);
        // Remembered once seen, because the engine may clear its own flag when sound returns.
        deadAir = deadAir || engine.deadAir();
    }
    EXPECT_FALSE(deadAir);
    EXPECT_LT(longestSilence, 2 * PlayoutEngine::kTickHz) << "no gap of two seconds";
    EXPECT_GE(songs.size(), 4) << songs.join(", ").toStdString();
    ASSERT_TRUE(idAtTheHour) << "a station ID at the top of the hour";
    EXPECT_LT(std::abs(*idAtTheHour), 5.0);
}
