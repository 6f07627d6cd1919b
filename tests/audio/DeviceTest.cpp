// The real device path on the test suite's own PulseAudio server (the "pulse" fixture, with
// the null sinks "station" and "phones"): device queries, tones played and recorded back
// from the sinks' monitors, and what happens when a sink goes away or there is no server.
#include "MemorySource.h"
#include "support/TestSignals.h"
#include "audio/device/AudioDevices.h"
#include "audio/device/PulseContext.h"
#include "audio/device/PulseInput.h"
#include "audio/device/PulseOutput.h"
#include "audio/device/SoundServer.h"
#include "audio/graph/Graph.h"
#include "audio/graph/PlayerNode.h"
#include "audio/rt/RtAllocGuard.h"
#include "support/SoundServerControl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quorvane;
using namespace quorvane::audio;

namespace {

using test::pactl;

// Returns a copy of the entry, so the result outlives the list, which callers may pass as a
// temporary.
std::optional<AudioDevices::Info> findByUid(const std::vector<AudioDevices::Info>& list,
                                            const std::string& uid)
{
    for (const auto& i : list)
        if (i.uid == uid)
            return i;
    return std::nullopt;
}

/// A graph playing a long stereo sine.
struct ToneGraph {
    // Must stay declared before player: members are initialised in order, and player's initialiser
    // already calls graph.add.
    Graph graph{48000, 2, 256};
    PlayerNode* player = graph.add<PlayerNode>();
    ToneGraph(double frequency, double levelDB)
    {
        // Thirty seconds outlast two recordings in a row, each of which waits at most 10 s.
        const test::Samples tone = test::signals::sine(frequency, 30.0, 48000, levelDB);
        std::vector<float> stereo(tone.size() * 2);
        for (size_t i = 0; i < tone.size(); ++i)
            stereo[2 * i] = stereo[2 * i + 1] = tone[i];
        // Connecting, loading, scheduling and starting all happen here, before an output begins to
        // pull frames from the graph.
        graph.connect(player, graph.mainMixer());
        EXPECT_TRUE(player->load(std::make_unique<test::MemorySource>(std::move(stereo), 2)));
        EXPECT_TRUE(player->schedule(0, int64_t(tone.size())));
        player->play();
    }
};

/// What a mono recording of a tone holds: its peak in dBFS, its frequency (from upward zero
/// crossings) and how many frames sounded, the sink's dropouts left out (see SoundOnly).
struct Heard {
    double peakDB = -180;
    double hz = 0;
    size_t frames = 0;
};
// The frequency is upward crossings times rate over kept frames: 900 crossings in 43200 frames at
// 48 kHz give 1000 Hz.
Heard measure(const std::vector<float>& mono, double rate)
{
    test::SoundOnly sound;
    for (float v : mono)
        sound.push(v);
    const test::Samples& s = sound.kept();
    double peak = 0;
    int crossings = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        peak = std::max(peak, double(std::abs(s[i])));
        // Below zero before and zero or above now: a sample of exactly zero counts once, as part
        // of the rise.
        if (i > 0 && s[i - 1] < 0 && s[i] >= 0)
            ++crossings;
    }
    Heard heard;
    heard.frames = s.size();
    // The floor keeps log10 away from zero and puts silence at -180 dB, the value Heard starts
    // with.
    heard.peakDB = 20 * std::log10(std::max(peak, 1e-9));
    // Without sound there are no frames to divide by, so the frequency stays 0.
    heard.hz = heard.frames ? crossings * rate / double(heard.frames) : 0;
    return heard;
}

/// Records `seconds` of the left channel of a source once sound arrives.
std::vector<float> recordLeft(SampleRing& ring, double seconds)
{
    std::vector<float> left;
    std::vector<float> frame(size_t(ring.channels()) * 1024);
    bool heard = false;
    // Counts at 48 kHz, the rate the inputs in this file record at. At another rate the length in
    // seconds would be off.
    const size_t want = size_t(seconds * 48000);
    (void)QTest::qWaitFor( // the caller checks how much came
        [&] {
            int64_t n;
            // Empties the ring on each poll, so it has room for what the input delivers until the
            // next one.
            while ((n = ring.read(frame.data(), 1024)) > 0) {
                for (int64_t i = 0; i < n; ++i) {
                    const float v = frame[size_t(i) * ring.channels()];
                    // Stays true once a sample passes 0.01, about -40 dBFS, so silence before the
                    // tone is skipped while zero crossings and dropouts after it are kept.
                    heard = heard || std::abs(v) > 0.01f;
                    // Frames beyond the wanted count are still read from the ring but dropped, so
                    // the result is never longer than asked.
                    if (heard && left.size() < want)
                        left.push_back(v);
                }
            }
            return left.size() >= want;
        },
        10000);
    return left;
}

} // namespace

TEST(AudioDevicesTest, AskOverTheSoundServersOneConnection)
{
    SoundServer sound;
    EXPECT_FALSE(sound.isMade());
    // The query is handed no connection, yet it makes the one that belongs to the SoundServer in
    // this scope.
    EXPECT_TRUE(findByUid(AudioDevices::outputDevices(), "station"));
    EXPECT_TRUE(sound.isMade()) << "the first query made the one connection";
    PulseContext& context = sound.connection();

    // A new connection could no longer reach the server: the queries still answer, over the
    // one that is up.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // A new connection would take its address from this variable. One that is already up doesn't
    // look at it again.
    qputenv("PULSE_SERVER", "unix:/nonexistent/quorvane-no-server");
    const auto outputs = AudioDevices::outputDevices();
    const auto phones = findByUid(outputs, "phones");
    // An absent sink gives an empty list instead of a read through an empty optional, so the
    // variable is restored either way.
    const std::vector<uint32_t> members =
        phones ? AudioDevices::subDevices(phones->id) : std::vector<uint32_t>{};
    // Restored before the checks: the environment belongs to the whole process, and later tests
    // need the real server.
    qputenv("PULSE_SERVER", saved);
    EXPECT_TRUE(phones);
    EXPECT_TRUE(members.empty());
    EXPECT_EQ(&sound.connection(), &context) << "and no other was made for them";
}

TEST(AudioDevicesTest, ListsTheSinksAndSourcesOfTheServer)
{
    SoundServer sound;
    const auto outputs = AudioDevices::outputDevices();
    const auto station = findByUid(outputs, "station");
    const auto phones = findByUid(outputs, "phones");
    // Stops here if a sink is missing, because the lines below read through both optionals.
    ASSERT_TRUE(station && phones);
    EXPECT_EQ(station->name, "Station");
    EXPECT_EQ(station->channels, 2);
    EXPECT_TRUE(station->isVirtual) << "a null sink is the virtual driver";
    EXPECT_NE(station->id, 0u);
    // Goes from uid to id and, one line down, from id back to uid, so the two lookups have to
    // agree.
    EXPECT_EQ(AudioDevices::outputDevice("phones"), phones->id);
    EXPECT_EQ(AudioDevices::uid(phones->id), "phones");
    EXPECT_EQ(AudioDevices::deviceName(phones->id), "Phones");
    EXPECT_EQ(AudioDevices::channelCount(phones->id), 2);
    EXPECT_FALSE(AudioDevices::outputDevice("station.monitor")) << "only outputs are searched";
    EXPECT_FALSE(AudioDevices::outputDevice("no-such-sink"));
    // The id 0 stands for no device, which is also why a real sink's id must differ from it.
    EXPECT_FALSE(AudioDevices::uid(0));
    EXPECT_TRUE(AudioDevices::subDevices(station->id).empty()) << "a plain device has no members";

    const auto inputs = AudioDevices::inputDevices();
    // PulseAudio gives each sink a monitor source that carries what the sink plays, so a sink's
    // sound can be found among the inputs.
    const auto monitor = findByUid(inputs, "station.monitor");
    ASSERT_TRUE(monitor);
    EXPECT_TRUE(monitor->isMonitor);
    EXPECT_TRUE(monitor->isVirtual);
    EXPECT_TRUE(AudioDevices::isInput(monitor->id));
    EXPECT_FALSE(AudioDevices::isInput(station->id));
    EXPECT_EQ(AudioDevices::defaultOutputDevice(), station->id) << "the first sink is the server's default";
    const auto micfeed = findByUid(inputs, "micfeed.monitor");
    ASSERT_TRUE(micfeed);
    EXPECT_EQ(AudioDevices::defaultInputDevice(), micfeed->id) << "the fixture's microphone";
}

TEST(AudioDevicesTest, CombineSinkListsItsMembersInOrder)
{
    SoundServer sound;
    // pactl answers with the index of the loaded module, which is needed to unload it. An empty
    // answer means that loading failed.
    const QString module =
        pactl({"load-module", "module-combine-sink", "sink_name=both", "slaves=phones,station"});
    // The members are named phones first, although station is the server's first sink, so a list
    // in the server's order would not pass.
    ASSERT_FALSE(module.isEmpty());
    // Everything the test needs from the combined sink is asked before the module is unloaded, and
    // the ASSERTs follow after, so a failing one can't leave the sink behind for other tests.
    const auto both = AudioDevices::outputDevice("both");
    const auto members = both ? AudioDevices::subDevices(*both) : std::vector<uint32_t>{};
    pactl({"unload-module", module});
    ASSERT_TRUE(both);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(AudioDevices::uid(members[0]), "phones");
    EXPECT_EQ(AudioDevices::uid(members[1]), "station");
    EXPECT_FALSE(AudioDevices::isVirtualDriver(*both))
        << "its name holds no BlackHole and it is no null sink";
}

TEST(PulseDeviceTest, ToneOnStationComesBackAtItsLevelWhilePhonesPlaysItsOwn)
{
    PulseContext context;
    ASSERT_TRUE(context.isConnected()) << context.status().toStdString();
    EXPECT_TRUE(context.status().isEmpty());

    // Each ring is shared by two holders: the input fills it while the test reads from it.
    auto stationRing = std::make_shared<SampleRing>(2, 1 << 18);
    auto phonesRing = std::make_shared<SampleRing>(2, 1 << 18);
    PulseInput stationIn(context, "station.monitor", 48000, 2);
    PulseInput phonesIn(context, "phones.monitor", 48000, 2);
    stationIn.addRing(stationRing);
    phonesIn.addRing(phonesRing);
    std::string error;
    // Recording starts before playback, so the beginning of the tones isn't missed.
    ASSERT_TRUE(stationIn.start(&error)) << error;
    ASSERT_TRUE(phonesIn.start(&error)) << error;

    // The tones differ in pitch and in level, so sound that ended up on the wrong sink would fail
    // both measurements.
    ToneGraph station(1000, -6.0);
    ToneGraph phones(440, -12.0);
    PulseOutput stationOut(station.graph, context, "station");
    PulseOutput phonesOut(phones.graph, context, "phones");
    ASSERT_TRUE(stationOut.start(&error)) << error;
    ASSERT_TRUE(phonesOut.start(&error)) << error;
    // Read after both outputs have started, so that allocations made while setting up the streams
    // don't count.
    const uint64_t allocationsBefore = RtAllocGuard::allocations();

    // Both are recorded at the same time, each from its own sink.
    const std::vector<float> onStation = recordLeft(*stationRing, 1.0);
    // The phones' sound has been gathering in its own ring while the station was read, so it is
    // taken from there and not recorded afresh.
    const std::vector<float> onPhones = recordLeft(*phonesRing, 1.0);
    // Both outputs stop before the counter is read again, so no rendering runs on while it is
    // compared.
    stationOut.stop();
    phonesOut.stop();
    EXPECT_EQ(RtAllocGuard::allocations() - allocationsBefore, 0u) << "the device's render thread allocated";
    // recordLeft may come back with less when its wait runs out. The full count also makes
    // skipping 4800 frames valid.
    ASSERT_EQ(onStation.size(), 48000u);
    ASSERT_EQ(onPhones.size(), 48000u);
    // Skip the first 0.1 s, where the stream may still be settling.
    const Heard stationHeard = measure({onStation.begin() + 4800, onStation.end()}, 48000);
    const Heard phonesHeard = measure({onPhones.begin() + 4800, onPhones.end()}, 48000);
    // A sine at -6 dBFS must come back within half a decibel, so nothing on the way from graph to
    // monitor may change the level.
    EXPECT_NEAR(stationHeard.peakDB, -6.0, 0.5);
    EXPECT_NEAR(stationHeard.hz, 1000.0, 20.0);
    EXPECT_NEAR(phonesHeard.peakDB, -12.0, 0.5);
    EXPECT_NEAR(phonesHeard.hz, 440.0, 10.0);
    EXPECT_GE(station.graph.framesRendered(), int64_t(measure(onStation, 48000).frames))
        << "every frame of tone heard was rendered by the station's graph";
    EXPECT_EQ(station.player->underruns() + phones.player->underruns(), 0)
        << "the graphs themselves played no silence";
}

TEST(PulseDeviceTest, StreamsNameThemselvesForWhatTheyCarry)
{
    // A desktop mixer lists each stream by these names and keeps their volumes apart.
    PulseContext context;
    ASSERT_TRUE(context.isConnected());
    ToneGraph tone(440, -20.0);
    // No StreamIdentity is passed to the output or the input, so the names checked below are their
    // defaults.
    PulseOutput out(tone.graph, context, "phones");
    PulseInput in(context, "station.monitor", 48000, 2);
    std::string error;
    ASSERT_TRUE(out.start(&error)) << error;
    ASSERT_TRUE(in.start(&error)) << error;
    // The server lists only streams that exist, so both lists are taken as text while the two
    // still run and are examined after they stop.
    const QString playing = pactl({"list", "sink-inputs"});
    const QString recording = pactl({"list", "source-outputs"});
    out.stop();
    in.stop();
    for (const QString& listed : {playing, recording}) {
        EXPECT_TRUE(listed.contains("application.name = \"Quorvane\"")) << listed.toStdString();
        EXPECT_TRUE(listed.contains("application.icon_name = \"org.quorvane.Quorvane\""));
        EXPECT_FALSE(listed.contains("media.role")) << "no role other programs share";
    }
    EXPECT_TRUE(playing.contains("media.name = \"Station output\"")) << playing.toStdString();
    EXPECT_TRUE(playing.contains("application.id = \"org.quorvane.Quorvane.StationOutput\""));
    EXPECT_TRUE(recording.contains("media.name = \"Microphone\"")) << recording.toStdString();
    EXPECT_TRUE(recording.contains("application.id = \"org.quorvane.Quorvane.Microphone\""));
}

namespace {

/// The playing streams: each one's properties and its first channel's volume in percent.
struct PlayingStream {
    // -1 marks an index or a volume that the server's answer didn't contain.
    int index = -1;
    QJsonObject properties;
    int volumePercent = -1;
};
std::vector<PlayingStream> playingStreams()
{
    std::vector<PlayingStream> streams;
    // Text that is no JSON parses to an empty document, so a failed pactl call gives an empty list
    // and the waiting helpers simply ask again.
    const QJsonArray list =
        QJsonDocument::fromJson(pactl({"--format=json", "list", "sink-inputs"}).toUtf8()).array();
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        PlayingStream stream;
        stream.index = o["index"].toInt(-1);
        stream.properties = o["properties"].toObject();
        const QJsonObject volume = o["volume"].toObject();
        // The volume object has one entry per channel, and the first is taken. Its text ends in a
        // percent sign, which chopped removes: "30%" becomes 30.
        if (!volume.isEmpty())
            stream.volumePercent = volume.begin()->toObject()["value_percent"].toString().chopped(1).toInt();
        streams.push_back(stream);
    }
    return streams;
}
// Asks the server afresh on each call and returns the first stream whose property has this value,
// or nothing.
std::optional<PlayingStream> playingStream(const char* key, const QString& value)
{
    for (const PlayingStream& s : playingStreams())
        if (s.properties[key].toString() == value)
            return s;
    return std::nullopt;
}
// Polls for up to 10 s, because a player started as another process takes a while to connect. The
// condition stores each answer in found, so after a timeout it is empty.
std::optional<PlayingStream> waitForStream(const char* key, const QString& value)
{
    std::optional<PlayingStream> found;
    (void)QTest::qWaitFor([&] { return (found = playingStream(key, value)).has_value(); }, 10000);
    return found;
}

/// Sets the level of the stream whose `key` reads `value` and waits until the server shows it.
bool setVolume(const PlayingStream& stream, const char* key, const QString& value, int percent)
{
    // The stream is addressed by its index here, while the loop below finds it again by its
    // property to read the new level.
    pactl({"set-sink-input-volume", QString::number(stream.index), QString::number(percent) + "%"});
    return QTest::qWaitFor(
        [&] {
            const auto now = playingStream(key, value);
            // A stream that has gone away counts as not there yet, so the wait ends in false
            // instead of reading an empty optional.
            return now && now->volumePercent == percent;
        },
        5000);
}

/// Another program's playback stream with the role "music", as a desktop music player makes.
struct DesktopPlayer {
    QProcess process;
    explicit DesktopPlayer(const QString& name)
    {
        // /dev/zero never ends, so the stream stays until the process is killed, and it plays only
        // silence. start doesn't wait for the stream to appear, which is why the tests call
        // waitForStream.
        process.start("pacat", {"--playback", "--device=station", "--raw", "--property=media.role=music",
                                "--property=application.name=" + name, "/dev/zero"});
    }
    ~DesktopPlayer()
    {
        // Killed and then waited for, so the process has normally ended before the QProcess is
        // destroyed and the next player begins.
        process.kill();
        process.waitForFinished(5000);
    }
};

} // namespace

TEST(PulseDeviceTest, ADesktopMusicPlayersLevelLeavesTheStationsOwnAlone)
{
    // The server restores levels as a desktop's does: by role when a stream has one.
    const QString module = pactl({"load-module", "module-stream-restore"});
    ASSERT_FALSE(module.isEmpty());
    // A guard, because the many ASSERTs below can leave the test early. As it is declared before
    // the context and the outputs, it runs after they are destroyed.
    const auto unload = qScopeGuard([&module] { pactl({"unload-module", module}); });
    PulseContext context;
    ASSERT_TRUE(context.isConnected());
    std::string error;
    const QString stationID = "org.quorvane.Quorvane.StationOutput";

    {
        // The operator turns a music player down to 30 %.
        DesktopPlayer player("Desktop player");
        const auto stream = waitForStream("application.name", "Desktop player");
        ASSERT_TRUE(stream);
        // The player ends with this block. What carries over to the next one is only the level the
        // server stored.
        ASSERT_TRUE(setVolume(*stream, "application.name", "Desktop player", 30));
    }
    {
        // The next music stream comes up at the level kept for the role…
        DesktopPlayer player("Another player");
        const auto stream = waitForStream("application.name", "Another player");
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->volumePercent, 30) << "the server restores levels by role";
    }
    // … and the station's output at its own.
    ToneGraph tone(440, -20.0);
    {
        // The outputs of this test share one graph, so each lives in a block of its own or follows
        // one that has ended, and only one pulls frames at a time.
        PulseOutput station(tone.graph, context, "station", StreamIdentity::stationOutput());
        ASSERT_TRUE(station.start(&error)) << error;
        const auto stream = waitForStream("application.id", stationID);
        ASSERT_TRUE(stream);
        // 100 is the level of a stream nobody has turned down. With the role "music" it would have
        // come up at 30 like the second player.
        EXPECT_EQ(stream->volumePercent, 100) << "a desktop player's level reached the air";
        EXPECT_TRUE(stream->properties["media.role"].toString().isEmpty());
    }

    // Each of the program's streams keeps a level of its own, restored on its next start.
    const QString auditionID = "org.quorvane.Quorvane.Audition";
    {
        PulseOutput audition(tone.graph, context, "phones", StreamIdentity::audition());
        ASSERT_TRUE(audition.start(&error)) << error;
        const auto stream = waitForStream("application.id", auditionID);
        ASSERT_TRUE(stream);
        // Leaving the block destroys this output, so the one below is a new stream and the 50 it
        // shows must come from what the server kept.
        ASSERT_TRUE(setVolume(*stream, "application.id", auditionID, 50));
    }
    PulseOutput audition(tone.graph, context, "phones", StreamIdentity::audition());
    ASSERT_TRUE(audition.start(&error)) << error;
    const auto restored = waitForStream("application.id", auditionID);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->volumePercent, 50);
    // Put back as it was, for whichever test plays next.
    EXPECT_TRUE(setVolume(*restored, "application.id", auditionID, 100));
}

TEST(PulseDeviceTest, UnloadingASinkRaisesTheChangeEventAndFailsItsOutput)
{
    SoundServer sound;
    PulseContext& context = sound.connection();
    ASSERT_TRUE(context.isConnected());
    // Connected before the sink is loaded, so the signal for that change can't slip by unseen.
    QSignalSpy changed(&context, &PulseContext::devicesChanged);
    const QString module = pactl({"load-module", "module-null-sink", "sink_name=goes_away", "rate=48000"});
    // The index is also what the later unload-module call takes.
    ASSERT_FALSE(module.isEmpty());
    ASSERT_TRUE(changed.wait(5000)) << "loading a sink is a change too";

    // Nothing is connected in this graph. An output still pulls frames from it, which is all the
    // test needs.
    Graph graph;
    PulseOutput out(graph, context, "goes_away");
    std::string failure;
    // The handler only stores the message, and the wait below watches for the text to become
    // non-empty.
    out.setFailureHandler([&](const std::string& message) { failure = message; });
    std::string error;
    ASSERT_TRUE(out.start(&error)) << error;
    // Frames were pulled, so the stream is really running when its sink is removed, and the
    // failure is not one of starting up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return graph.framesRendered() > 0; }, 5000));

    changed.clear();
    pactl({"unload-module", module});
    EXPECT_TRUE(changed.wait(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !failure.empty(); }, 5000))
        << "the stream is not moved elsewhere";
    // The message has to name the sink that was lost.
    EXPECT_NE(failure.find("goes_away"), std::string::npos) << failure;
    // stop was never called, so the output must have left the running state on its own.
    EXPECT_FALSE(out.isRunning());
    EXPECT_FALSE(AudioDevices::outputDevice("goes_away"));
}

TEST(PulseDeviceTest, OneConnectionServesTwoGraphsAndBothSeeTheirSinkVanish)
{
    SoundServer sound;
    EXPECT_FALSE(sound.isMade()) << "nothing connects before sound is needed";
    // Listens to the SoundServer before its connection exists, so a change seen there must have
    // been passed on from the connection made later.
    QSignalSpy changed(&sound, &SoundServer::devicesChanged);
    PulseContext& context = sound.connection();
    ASSERT_TRUE(context.isConnected()) << context.status().toStdString();
    const QString module = pactl({"load-module", "module-null-sink", "sink_name=shared_goes", "rate=48000"});
    ASSERT_FALSE(module.isEmpty());
    ASSERT_TRUE(changed.wait(5000)) << "the change reaches the users through the one place";

    // The station and the headphones, each its own graph, on the one connection.
    Graph station, phones;
    // Two outputs with graphs of their own play on one sink over one context, so a single unload
    // has to reach both.
    PulseOutput onStation(station, sound.connection(), "shared_goes");
    PulseOutput onPhones(phones, sound.connection(), "shared_goes");
    EXPECT_EQ(&sound.connection(), &context) << "every later user gets the same connection";
    std::string stationFailure, phonesFailure;
    // Each output gets a handler with its own text, so one failure reported twice to the same
    // output would not satisfy the wait below.
    onStation.setFailureHandler([&](const std::string& m) { stationFailure = m; });
    onPhones.setFailureHandler([&](const std::string& m) { phonesFailure = m; });
    std::string error;
    ASSERT_TRUE(onStation.start(&error)) << error;
    ASSERT_TRUE(onPhones.start(&error)) << error;
    // Both must be rendering before the sink goes, or one of them might only fail to start.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return station.framesRendered() > 0 && phones.framesRendered() > 0; }, 5000));

    changed.clear();
    pactl({"unload-module", module});
    EXPECT_TRUE(changed.wait(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stationFailure.empty() && !phonesFailure.empty(); }, 5000))
        << "both graphs learn that their sink is gone";
    EXPECT_FALSE(onStation.isRunning());
    EXPECT_FALSE(onPhones.isRunning());
}

TEST(PulseDeviceTest, MissingSinkOrServerFallsBackToTheNullOutput)
{
    Graph graph;
    {
        PulseContext context;
        std::string status;
        // The server is up and only the sink is missing. The caller still gets a running output,
        // and the status tells why it isn't the one asked for.
        auto output = PulseOutput::openWithFallback(graph, &context, "no_such_sink", &status);
        ASSERT_TRUE(output);
        EXPECT_TRUE(output->isRunning());
        // The cast gives null for anything that is not a PulseOutput, which shows that the
        // fallback was taken.
        EXPECT_EQ(dynamic_cast<PulseOutput*>(output.get()), nullptr);
        EXPECT_NE(status.find("no_such_sink"), std::string::npos) << status;
        EXPECT_NE(status.find("null output"), std::string::npos) << status;
        // Stopped before the graph is handed to other outputs further down.
        output->stop();
    }

    const QByteArray saved = qgetenv("PULSE_SERVER");
    // Set before the connection below is made, because the server's address is looked up when
    // connecting.
    qputenv("PULSE_SERVER", "unix:/nonexistent/quorvane-no-server");
    SoundServer noServer;
    // A failed connection still gives a valid object, which reports the trouble through
    // isConnected and status.
    PulseContext& none = noServer.connection();
    EXPECT_FALSE(none.isConnected());
    EXPECT_FALSE(none.status().isEmpty());
    // The queries still answer, with nothing.
    EXPECT_TRUE(AudioDevices::outputDevices().empty());
    EXPECT_FALSE(AudioDevices::defaultInputDevice());
    // Any id would do: without a server no device can be found, and the answer is empty rather
    // than an error.
    EXPECT_FALSE(AudioDevices::uid(1));
    // Used directly, an output reports failure and stays silent. Only openWithFallback turns the
    // same situation into a running null output.
    PulseOutput direct(graph, none, "station");
    std::string error;
    EXPECT_FALSE(direct.start(&error));
    EXPECT_FALSE(error.empty());
    std::string status;
    auto output = PulseOutput::openWithFallback(graph, &none, "station", &status);
    EXPECT_TRUE(output->isRunning());
    EXPECT_EQ(status, "No sound server is running — the station plays on the null output.");
    output->stop();
    // The checks since the change are all EXPECTs, which carry on after a failure, so this line is
    // still reached and the next test finds the server again.
    qputenv("PULSE_SERVER", saved);
}

TEST(PulseDeviceTest, TheBufferAskedForIsClampedAndGrantedByTheServer)
{
    PulseContext context;
    ASSERT_TRUE(context.isConnected());
    ToneGraph tone(440, -20.0);
    struct Case {
        // asked goes to the constructor, and requested is what must be left of it after clamping.
        int asked, requested;
    };
    // 256 and 2048 lie within the limits and pass unchanged. 1 is raised to the minimum and 1 <<
    // 30 is lowered to the maximum.
    for (const Case c : {Case{256, 256}, Case{2048, 2048}, Case{1, PulseOutput::kMinRequestFrames},
                         Case{1 << 30, PulseOutput::kMaxRequestFrames}}) {
        PulseOutput out(tone.graph, context, "phones", StreamIdentity::stationOutput(), c.asked);
        // The clamped size is known before the stream starts. What the server granted can be asked
        // only once start has succeeded, and must be the same.
        EXPECT_EQ(out.requestFrames(), c.requested) << c.asked;
        std::string error;
        ASSERT_TRUE(out.start(&error)) << error;
        EXPECT_EQ(out.grantedRequestFrames(), c.requested) << c.asked;
        // Ends this stream before the next case starts another one on the same graph.
        out.stop();
    }
}
