/*
 * Builds a complete AppState over a temporary station and checks that its parts are loaded and
 * connected. Tests about saved data write it to the database, the JSON files or the user defaults
 * first and construct the state afterwards, since loading happens during construction. Others
 * change one part, such as the library, a cart pad or the microphone, and look for the effect in
 * another, such as the queue, the clocks or the headphones. Notices and the first-start offer
 * travel through the event loop, so those tests process events before they check.
 */
#include "core/AppPaths.h"
#include "station/AppState.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/ClockStore.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/JSONStore.h"
#include "core/Keychain.h"
#include "core/StationDefaults.h"
#include "core/StorageStatus.h"
#include "audio/device/OfflineOutput.h"
#include "carts/CartBank.h"
#include "control/ControlSurface.h"
#include "playout/NowPlayingCenter.h"
#include "playout/PlayoutEngine.h"
#include "playout/StationFXChain.h"
#include "playout/StationFXStore.h"
#include "library/LibraryStore.h"
#include "streaming/StreamingHub.h"
#include "support/DemoAudioSet.h"
#include "support/TempStation.h"
#include "core/UserDefaults.h"
#include "voice/HeadphoneOut.h"
#include "voice/LiveMic.h"
#include "voice/StationIDProductionStore.h"
#include "voice/VoiceFXStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvane;

namespace quorvane {
// Hands out the database that the state itself uses, so a test need not open a second connection.
// It stands outside the unnamed namespace, where it would be a different type, local to this file.
struct AppStateTestAccess {
    static Database& db(const AppState& state) { return state.db(); }
};
} // namespace quorvane

namespace {

/// A station that renders offline when something plays, with no engine timer.
AppState::Options offlineStation()
{
    AppState::Options options;
    options.startEngineTimer = false;
    // The factory ignores the second argument, so whatever is passed there the graph renders into
    // an OfflineOutput and no sound device is needed. The explicit unique_ptr to the base class
    // gives the lambda its return type.
    options.makeOutput = [](audio::Graph& g, const QString&) {
        return std::unique_ptr<audio::Output>(std::make_unique<audio::OfflineOutput>(g));
    };
    return options;
}

} // namespace

TEST(AppState, MigratesRegistersTheDefaultsAndOpensTheDatabase)
{
    // Declared before the state so that the paths already lead into the temporary folder when
    // AppState opens its files, and so that the folder outlives the state.
    test::TempStation station;
    AppState state;
    EXPECT_TRUE(AppStateTestAccess::db(state).isOpen());
    EXPECT_TRUE(QFile::exists(station.appFolder() + "/radio.sqlite"));
    EXPECT_EQ(AppPaths::databasePath(), station.appFolder() + "/radio.sqlite");

    auto& defaults = UserDefaults::standard();
    EXPECT_TRUE(defaults.userValue("brand.settingsMigrated").toBool());
    // Registered, not written: the user never set them.
    EXPECT_FALSE(defaults.hasUserValue("queueDepth"));
    // These values come from the registered defaults: the check above shows that no user value
    // exists for the queue depth, yet reading it gives 6.
    EXPECT_EQ(defaults.integerValue("queueDepth"), 6);
    EXPECT_EQ(defaults.doubleValue("duckLevel"), 0.25);
    EXPECT_EQ(defaults.stringValue("selectionOrder"), QString("rotate"));
    EXPECT_EQ(state.library().categories().size(), 5u) << "the library is built on the database and seeded";
}

TEST(AppState, BuildsTheEngineIdleWithTheSavedStationSound)
{
    test::TempStation station;
    StationFXSettings saved;
    saved.eqOn = true;
    saved.outputDB = -3;
    // Must be on disk before AppState is built, because the sound is expected in the engine
    // without any further call.
    ASSERT_TRUE(JSONStore::save(saved.toJson(), "stationFX"));
    AppState state;
    EXPECT_FALSE(state.engine().isRunning()) << "the graph starts on the first play, not at launch";
    EXPECT_FALSE(state.engine().isPlaying());
    EXPECT_EQ(state.stationFX().settings(), saved);
    // The setting and the parameter have opposite senses: eqOn true has to arrive as eqBypassed
    // false.
    EXPECT_FALSE(state.engine().stationFX().parameters().eqBypassed);
    // The station's output level is carried by the equalizer's global gain, so -3 dB must come
    // through there unchanged.
    EXPECT_EQ(state.engine().stationFX().parameters().eqGlobalGainDB, -3);
    EXPECT_EQ(state.nowPlaying().current(), NowPlayingInfo::idle());
}

TEST(AppState, TheAutoDJFollowsTheLibraryAndTheClocks)
{
    test::TempStation station;
    AppState state;
    ASSERT_TRUE(state.engine().hooks().nextItemProvider && state.engine().hooks().peekTransition)
        << "the Auto DJ installed its hooks";

    std::vector<Track> tracks;
    for (int i = 0; i < 8; ++i) {
        AudioAnalyzer::Result info;
        info.title = QStringLiteral("Song %1").arg(i);
        info.artist = QStringLiteral("Artist %1").arg(i);
        info.duration = info.cueOut = 200;
        // The result is dereferenced at once, so every insert has to succeed; the ids are needed
        // for the drop and the removal below.
        tracks.push_back(*state.library().insertTrack(station.path(info.title + ".wav"), info, std::nullopt,
                                                      TrackType::music));
    }
    ClockSlot rotation;
    rotation.kind = SlotKind::rotation;
    rotation.type = TrackType::music;
    const int64_t clockID = *state.clocks().createClock("Songs", {rotation});
    // The key packs two numbers as first × 24 + second: 53, for example, splits into 2 and 5.
    // Writing the clock at the key for the present time makes it the one in force when the queue
    // is built.
    const int key = ClockStore::scheduleKey(now());
    state.clocks().write(clockID, key / 24, key % 24);
    // Two tracks are put in the queue by hand. They matter later, because they must survive a
    // rebuild that throws away planned items.
    state.dj().handleDrop(
        {QStringLiteral("track:%1").arg(tracks[0].id), QStringLiteral("track:%1").arg(tracks[1].id)});
    state.dj().rebuildAutoQueue(true);
    // More than two means that the rebuild planned further tracks from the clock behind the two
    // dropped ones.
    ASSERT_GT(state.dj().queue().size(), 2u);

    // Removed tracks leave the queue.
    state.library().removeTracks({tracks[0].id});
    // With the first dropped track gone, the second moves to the front. The loop then covers the
    // rest, since the rotation could have planned the removed track again further down.
    EXPECT_EQ(state.dj().queue().front().track.id, tracks[1].id);
    for (const QueueItem& item : state.dj().queue())
        EXPECT_NE(item.track.id, tracks[0].id);

    // A change of the plan rebuilds without force: in MANUAL the planned items go.
    state.clocks().notifyPlanChanged();
    // Two tracks were dropped and one was removed, so one is left; everything the Auto DJ had
    // planned is gone.
    ASSERT_EQ(state.dj().queue().size(), 1u);
    EXPECT_EQ(state.dj().queue().front().track.id, tracks[1].id);
}

TEST(AppState, TheClocksReadTheirSlotsAgainWhenTheLibraryLosesItsCategories)
{
    test::TempStation station;
    AppState state;
    ClockSlot slot;
    // Relies on the library being seeded with categories at startup; front() needs at least one.
    slot.categoryID = state.library().categories().front().id;
    const int64_t clockID = *state.clocks().createClock("Pop", {slot});
    state.library().deleteEntireLibrary();
    ASSERT_TRUE(state.clocks().clock(clockID));
    // The clock itself stays, and only its link to the deleted category is cleared. The change was
    // made through the library, so the clock store has to reload to show it.
    EXPECT_EQ(state.clocks().clock(clockID)->slots.front().categoryID, std::nullopt);
}

TEST(AppState, BuildsTheVoiceStoresWithWhatWasSaved)
{
    test::TempStation station;
    VoiceFXSettings voice;
    voice.reverbOn = true;
    StationIDProduction recipe;
    recipe.bedTail = 3;
    // These two stores keep their settings in the user defaults, not in JSON files, so both keys
    // are filled before the state is built.
    UserDefaults::standard().setValue("voiceFXSettings.v2", voice.toJson());
    UserDefaults::standard().setValue("stationIDProduction", recipe.toJson());
    AppState state;
    EXPECT_EQ(state.voiceFX().settings(), voice);
    EXPECT_EQ(state.stationIDProduction().production(), recipe);
}

TEST(AppState, TheCartBankLoadsTheStoredPads)
{
    test::TempStation station;
    {
        // Opening the database creates the tables, which is why the insert works on a new station.
        // The block closes this connection before AppState opens the same file.
        Database db(AppPaths::databasePath());
        ASSERT_TRUE(
            db.exec("INSERT INTO carts(slot, name, path, color) VALUES(7, 'ID', '/nowhere/id.wav', 3)"));
    }
    AppState state;
    // The stored path leads nowhere, yet the pad keeps its name and color: a missing audio file
    // does not drop the pad.
    EXPECT_EQ(state.carts().cart(7).name, "ID");
    EXPECT_EQ(state.carts().cart(7).color, 3);
    // Loading pads must not start the graph; that waits until something plays.
    EXPECT_FALSE(state.engine().isRunning());
}

TEST(AppState, ThePadsAndTheMicrophoneReachTheStoresThatFollowThem)
{
    test::TempStation station;
    // Triggering a pad starts real playback, hence the offline output.
    AppState state(offlineStation());

    // A pad that plays is the now-playing item while it lasts.
    const QString jingle = station.path("jingle.wav");
    test::writeTone(jingle, 2);
    ASSERT_TRUE(state.carts().assign(3, jingle));
    state.carts().trigger(3);
    // Checked right after the trigger, with no events processed between, so the now-playing item
    // has to change within the call. The same holds for stopCart().
    EXPECT_TRUE(state.nowPlaying().current().isCart);
    state.carts().stopCart(3);
    EXPECT_FALSE(state.nowPlaying().current().isCart);

    // The presenter's monitor switch reaches the headphones, which hold it for the voice.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        state.liveMic().setMonitor(on);
        // Both values are tried, so a switch stuck at either state fails one of the two rounds.
        EXPECT_EQ(state.headphones().voiceOn(), on);
    }
}

TEST(AppState, APasswordKeptInMemoryIsSaidOnceOnTheStatusLine)
{
    test::TempStation station;
    // No Secret Service on this bus: the session bus address names a socket that is not there.
    QTemporaryDir nowhere;
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + nowhere.path() + "/no-bus").toUtf8());
    AppState state;
    PlayoutEngine& engine = state.engine();
    // Kept so that the wait below can look for any change of the status, without assuming what it
    // said at startup.
    const QString before = engine.status();

    // The write still reports success when there is no secret service, because the password is
    // held in memory; the status line is what tells the user about it.
    ASSERT_TRUE(Keychain::set("s3cret-pw", "audio.A.password"));
    // The notice arrives through the event loop, so the test has to let events run until the
    // status changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.status() != before; }));
    EXPECT_TRUE(engine.status().contains("kept in memory for this run only"))
        << engine.status().toStdString();
    EXPECT_FALSE(engine.status().contains("s3cret")) << "the notice never holds the secret";

    // Puts another text on the line, so that a second notice would be seen to overwrite it.
    engine.setStatus("Playing");
    ASSERT_TRUE(Keychain::set("other-pw", "audio.B.password"));
    QCoreApplication::processEvents(); // delivers a notice queued by that write, were there one
    EXPECT_EQ(engine.status(), "Playing") << "said once";
}

TEST(AppState, TheControlSurfaceStartsWithTheSavedBindings)
{
    test::TempStation station;
    ControlMap saved;
    saved.midiOn = false;
    // The key, its modifier and the label shown for them, bound to the "play" action.
    saved.keys["play"] = {Qt::Key_F9, Qt::ControlModifier, "Ctrl+F9"};
    ASSERT_TRUE(JSONStore::save(saved.toJson(), "controls"));
    AppState state;
    EXPECT_EQ(state.controls().map(), saved);
    EXPECT_TRUE(
        state.controls().keyDown(Qt::Key_F9, Qt::ControlModifier, false, ControlSurface::KeyFocus::other));
    // This status proves that the key press went all the way to the play action: the new station
    // has no tracks, so playing can only report an empty queue.
    EXPECT_EQ(state.engine().status(), "Queue is empty — add tracks or check your clocks");
}

TEST(AppState, TheFirstStartOfferIsNeverMadeOverAStationThatCouldNotBeRead)
{
    const struct {
        const char* name;
        // Returns void because the ASSERT macros need it. A failure in here leaves only this
        // function; the test itself goes on.
        std::function<void(const QString& path)> prepare;
        bool readable;
    } cases[] = {
        {"damaged",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // 8192 equal bytes make a file that opens but lacks the header with which every
             // SQLite database starts.
             f.write(QByteArray(8192, '\x5a'));
         },
         false},
        // A folder where the file should be: it can't be opened, root or not.
        {"unopenable", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }, false},
        {"readable, with a track",
         [](const QString& path) {
             // Database creates the tables itself, so this leaves a proper station with one track
             // in it.
             Database db(path);
             ASSERT_TRUE(db.exec("INSERT INTO tracks(path, title) VALUES('/music/a.wav', 'A')"));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempStation station;
        // The cases write to the database path before AppState exists, so the folder around it
        // must be made here.
        QDir().mkpath(station.appFolder());
        c.prepare(AppPaths::databasePath());
        AppState::Options options = offlineStation();
        options.firstRunOffer = true;
        AppState state(std::move(options));
        QCoreApplication::processEvents(); // the offer waits for the event loop
        // The flag records that the offer step was reached. It must stay false in the first two
        // cases, where the station's contents are unknown and may be worth keeping.
        EXPECT_EQ(settings::demoStationOffered.read(), c.readable);
        EXPECT_EQ(state.storage().isUnreadable(), !c.readable);
        // A problem text is there exactly when the station is unreadable, so the user is told why.
        EXPECT_EQ(state.storage().problem().isEmpty(), c.readable) << state.storage().problem().toStdString();
        EXPECT_EQ(state.storage().path(), AppPaths::databasePath());
    }
}

TEST(AppState, SettingsThatAreJSONButDoNotDecodeAreKeptAside)
{
    test::TempStation station;
    StreamingConfig config;
    config.servers.push_back(AudioServer{});
    QJsonObject streaming = StreamingJSON::encode(config);
    QJsonObject server = StreamingJSON::encode(config.servers.front());
    // Still valid JSON, but with text where the decoder wants a number. One such server is enough
    // for the whole configuration to be rejected.
    server.insert("port", "21599"); // a number written as text
    streaming.insert("servers", QJsonArray{server});
    // Every value parses as JSON and fails only when its store decodes it, for instance through an
    // array where an object is wanted. A file that does not parse at all would be a different
    // case.
    const std::pair<QString, QJsonValue> files[] = {
        {"streaming", streaming},
        {"cartOptions", QJsonObject{{"pad one", QJsonObject{}}}},
        {"cartTimers", QJsonArray{1}},
        {"controls", QJsonArray{}},
        {"stationFX", QJsonArray{QJsonObject{}}},
    };
    for (const auto& [name, value] : files)
        ASSERT_TRUE(JSONStore::save(value, name));
    {
        AppState state;
        // The rejected configuration is not taken over in part: the state starts with no servers.
        EXPECT_TRUE(state.streaming().config().servers.empty());
        // Every store's next save writes a new file beside the kept one.
        state.streaming().addServer();
        // Writes the new configuration out now, so the file can be read back at the end of the
        // test.
        state.streaming().flush();
    }
    for (const auto& [name, value] : files) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<QJsonValue> kept = [&]() -> std::optional<QJsonValue> {
            // The kept copy lies beside the original under the same name with ".unreadable" added.
            QFile f(JSONStore::url(name) + ".unreadable");
            if (!f.open(QIODevice::ReadOnly))
                return std::nullopt;
            const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
            // The files hold either an object or an array at the top, so the document is turned
            // back into the matching kind of value before the comparison.
            return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        }();
        ASSERT_TRUE(kept);
        EXPECT_EQ(*kept, value);
    }
    // Only the server added after the start is in the new file; the rejected one lives on in the
    // kept copy alone.
    EXPECT_EQ(JSONStore::load("streaming")->toObject().value("servers").toArray().size(), 1);
}
