#include "FakeServers.h"
#include "streaming/IcecastClient.h"
#include "core/JSONStore.h"
#include "core/Keychain.h"
#include "playout/NowPlayingCenter.h"
#include "streaming/StaticServer.h"
#include "streaming/StreamingHub.h"
#include "support/TempStation.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace quorvane;
using test::Script;
using test::ScriptedServer;
using test::ToneFeed;

namespace {
Track track(const QString& title, const QString& artist, TrackType type)
{
    Track t;
    t.id = 1;
    t.title = title;
    t.artist = artist;
    t.type = type;
    t.duration = 200;
    return t;
}

AudioServer serverAt(quint16 port, const QString& name = "Owl")
{
    AudioServer s;
    s.name = name;
    s.port = port;
    s.mount = "/live";
    return s;
}

class StreamingHubTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StaticServer::setListenAddressForTesting(QHostAddress::LocalHost); }
    void SetUp() override { IcecastClient::setTimeScaleForTesting(0.02); }
    void TearDown() override { IcecastClient::setTimeScaleForTesting(1); }

    /// Saves a configuration for the hub to read at start-up.
    void store(const StreamingConfig& c)
    {
        ASSERT_TRUE(JSONStore::save(StreamingJSON::encode(c), "streaming"));
    }
    bool waitState(StreamingHub& hub, const QUuid& id, const LinkState& s, int ms = 10000)
    {
        return QTest::qWaitFor(
            [&] {
                auto it = hub.states().find(id);
                return it != hub.states().end() && it->second == s;
            },
            ms);
    }

    test::TempStation station;
    ToneFeed feed;
    NowPlayingCenter center;
};
} // namespace

TEST_F(StreamingHubTest, ReconnectingFreesTheMountAndKeepsTheNewClientInCharge)
{
    ScriptedServer server({Script{"HTTP/1.0 200 OK\r\n\r\n", false}});
    StreamingConfig c;
    c.servers = {serverAt(server.port())};
    store(c);
    StreamingHub hub(feed, center);
    const QUuid id = c.servers[0].id;
    hub.connect(id);
    hub.connect(id); // a second connect changes nothing
    ASSERT_TRUE(waitState(hub, id, LinkState::live()));
    EXPECT_EQ(server.connectionCount(), 1);

    hub.disconnect(id);
    EXPECT_EQ(hub.states().at(id), LinkState::idle());
    // The old connection closes at once, so the mount is free for the next one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openCount() == 0; }, 5000));
    hub.connect(id);
    ASSERT_TRUE(waitState(hub, id, LinkState::live()));
    QTest::qWait(100); // the old client's last reports must change nothing
    EXPECT_EQ(hub.states().at(id), LinkState::live());
    EXPECT_TRUE(hub.hasClient(id));
    EXPECT_EQ(server.openCount(), 1);

    hub.disconnect(id);
    EXPECT_FALSE(hub.hasClient(id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.openCount() == 0; }, 5000));
    hub.disconnect(QUuid::createUuid()); // unknown ids still publish idle
    EXPECT_EQ(hub.states().size(), 2u);
}

TEST_F(StreamingHubTest, AFailedServerLosesItsClientAndKeepsItsMessage)
{
    ScriptedServer server({Script{"HTTP/1.0 403 Forbidden\r\n\r\n", true}});
    StreamingConfig c;
    c.servers = {serverAt(server.port())};
    store(c);
    StreamingHub hub(feed, center);
    hub.connect(c.servers[0].id);
    ASSERT_TRUE(waitState(hub, c.servers[0].id,
                          LinkState::failed("mount point refused (already in use or not allowed)")));
    EXPECT_FALSE(hub.hasClient(c.servers[0].id));
    hub.connect(QUuid::createUuid()); // not in the list: nothing at all
    EXPECT_EQ(hub.states().size(), 1u);
}

TEST_F(StreamingHubTest, SendsTheAnnouncedTitleOrTheFallback)
{
    ScriptedServer server({Script{"HTTP/1.0 200 OK\r\n\r\n", false}});
    StreamingConfig c;
    c.servers = {serverAt(server.port())};
    c.servers[0].stationName = "Night Owl";
    c.servers[0].autoConnect = true;
    store(c);
    ASSERT_TRUE(Keychain::set("hackme", passwordAccount(c.servers[0].id)));
    StreamingHub hub(feed, center);
    ASSERT_TRUE(hub.hasClient(c.servers[0].id)); // auto-connect at start-up
    // Title updates travel on connections of their own and may arrive in any order.
    auto sentTitle = [&](const QByteArray& song) {
        return QTest::qWaitFor(
            [&] {
                const auto titles = server.titleRequests();
                return std::any_of(titles.begin(), titles.end(),
                                   [&](const QByteArray& t) { return t.contains("song=" + song + "&"); });
            },
            10000);
    };
    // Nothing on air: the station name, with the stored password.
    ASSERT_TRUE(sentTitle("Night%20Owl"));
    EXPECT_TRUE(server.titleRequests()[0].contains("Authorization: Basic c291cmNlOmhhY2ttZQ=="));
    // The request may still be arriving in pieces: wait for its header, not just the connection.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto c = server.connections();
            return !c.empty() && c[0].contains("Authorization: Basic c291cmNlOmhhY2ttZQ==");
        },
        10000));

    center.update(track(QString::fromUtf8("Caf\u00e9"), "Band", TrackType::music), "Jazz", std::nullopt);
    ASSERT_TRUE(sentTitle("Band%20-%20Caf%C3%A9"));
    StreamingConfig next = hub.config();
    next.fallbackText = "More music soon";
    hub.setConfig(next);
    center.update(track("Sponsor", "", TrackType::jingle), "Ads", std::nullopt);
    ASSERT_TRUE(sentTitle("More%20music%20soon"));
    center.cartStarted(3, "Traffic", 20);
    ASSERT_TRUE(sentTitle("Traffic"));
    Keychain::remove(passwordAccount(c.servers[0].id));
}

// A text field writes at every keystroke: the hub takes each change at once and writes the
// run of them once, a moment later, and nothing is lost when it goes away first.
TEST_F(StreamingHubTest, ARunOfChangesIsWrittenOnceAndNoneIsLost)
{
    const QString file = JSONStore::url("streaming");
    const auto storedName = [] {
        const auto stored = JSONStore::load("streaming");
        const auto config = stored ? StreamingJSON::decodeConfig(stored->toObject()) : std::nullopt;
        return config && !config->servers.empty() ? config->servers[0].stationName : QString();
    };
    const auto fileID = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    {
        StreamingHub hub(feed, center);
        hub.addServer();
        for (const QString typed : {"N", "Ni", "Nig", "Nigh", "Night"}) {
            StreamingConfig c = hub.config();
            c.servers[0].stationName = typed;
            hub.setConfig(c);
            EXPECT_EQ(hub.config().servers[0].stationName, typed) << "applied at once";
        }
        EXPECT_FALSE(QFile::exists(file)) << "not written at every change";
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(file); }, 5000));
        EXPECT_EQ(storedName(), "Night");
        // Each save replaces the file: the same file after writing what still waits means no
        // second write.
        const ino_t written = fileID();
        hub.flush();
        EXPECT_EQ(fileID(), written) << "one write for the whole run";

        StreamingConfig c = hub.config();
        c.servers[0].stationName = "Night Owl";
        hub.setConfig(c);
        hub.flush();
        EXPECT_EQ(storedName(), "Night Owl") << "flush writes at once";
        c.servers[0].stationName = "Night Owl FM";
        hub.setConfig(c);
    }
    EXPECT_EQ(storedName(), "Night Owl FM") << "the destructor writes what was still waiting";
}

TEST_F(StreamingHubTest, SavesOnlyChangesAndAppliesExportChanges)
{
    StreamingHub hub(feed, center);
    const QString file = JSONStore::url("streaming");
    hub.setConfig(hub.config());
    EXPECT_FALSE(QFile::exists(file)); // an equal value saves nothing

    const QUuid first = hub.addServer();
    StreamingConfig c = hub.config();
    c.servers[0].stationName = "Night Owl";
    hub.setConfig(c);
    const QUuid second = hub.addServer();
    EXPECT_EQ(hub.config().servers[1].stationName, "Night Owl");
    hub.flush();
    EXPECT_TRUE(QFile::exists(file));

    // Switching the export on fills in the default folder and writes there.
    c = hub.config();
    c.exportSettings.enabled = true;
    hub.setConfig(c);
    EXPECT_EQ(hub.config().exportSettings.folderPath, MetadataExporter::defaultFolder());
    EXPECT_TRUE(QFile::exists(MetadataExporter::defaultFolder() + "/nowplaying.txt"));
    ASSERT_TRUE(hub.lastExportWrite());
    hub.flush();
    const auto stored = JSONStore::load("streaming");
    ASSERT_TRUE(stored);
    EXPECT_EQ(StreamingJSON::decodeConfig(stored->toObject()), hub.config());

    // A port in use shows as the export's error, and a free one clears it.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    c = hub.config();
    c.exportSettings.serveHTTP = true;
    c.exportSettings.httpPort = holder.serverPort();
    hub.setConfig(c);
    ASSERT_TRUE(hub.exportError());
    holder.close();
    c.exportSettings.httpPort = 0;
    hub.setConfig(c);
    EXPECT_EQ(hub.exportError(), QString("Bad port"));

    ASSERT_TRUE(Keychain::set("pw", passwordAccount(second)));
    hub.removeServer(second);
    EXPECT_EQ(Keychain::get(passwordAccount(second)), "");
    EXPECT_EQ(hub.config().servers.size(), 1u);
    EXPECT_EQ(hub.config().servers[0].id, first);
    EXPECT_EQ(hub.states().count(second), 0u);
}
