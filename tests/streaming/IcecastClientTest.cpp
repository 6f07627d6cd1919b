#include "FakeServers.h"
#include "streaming/IcecastClient.h"
#include "streaming/SourceHandshake.h"
#include "streaming/TCPClient.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

#include <netinet/in.h>
#include <sys/socket.h>

using namespace quorvane;
using test::Script;
using test::ScriptedServer;
using test::ToneFeed;

namespace {
constexpr double kScale = 0.02;

/// Records every state a client reports, with the time (ms) the client's task reached it.
struct Recorder {
    std::vector<LinkState> states;
    std::vector<qint64> at;

    explicit Recorder(IcecastClient& c)
    {
        QObject::connect(&c, &IcecastClient::stateChanged, [this, &c](const LinkState& s) {
            states.push_back(s);
            at.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(c.stateTime().time_since_epoch())
                    .count());
        });
    }
    int count(LinkState::Kind k) const
    {
        return int(
            std::count_if(states.begin(), states.end(), [k](const LinkState& s) { return s.kind == k; }));
    }
    bool waitFor(LinkState::Kind k, int n = 1, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return count(k) >= n; }, ms);
    }
};

AudioServer serverAt(quint16 port, ServerKind kind = ServerKind::icecast)
{
    AudioServer s;
    s.kind = kind;
    s.port = kind == ServerKind::icecast ? port : port - 1;
    s.mount = "live";
    return s;
}

bool carriesAdts(const QByteArray& bytes)
{
    const qsizetype at = bytes.indexOf("\xFF\xF1");
    return at >= 0 && bytes.size() > at + 2000;
}

/// SO_KEEPALIVE of each socket of this process connected to `port` on loopback.
std::vector<int> keepAliveToPort(quint16 port)
{
    std::vector<int> out;
    for (const QString& name : QDir("/proc/self/fd").entryList(QDir::Files | QDir::System)) {
        const int fd = name.toInt();
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
            peer.sin_family != AF_INET || ntohs(peer.sin_port) != port)
            continue;
        int on = 0;
        socklen_t size = sizeof on;
        if (::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &size) == 0)
            out.push_back(on);
    }
    return out;
}

class IcecastClientTest : public ::testing::Test {
protected:
    void SetUp() override { IcecastClient::setTimeScaleForTesting(kScale); }
    void TearDown() override { IcecastClient::setTimeScaleForTesting(1); }
};
} // namespace

TEST_F(IcecastClientTest, AWrongPasswordFailsOnceAndStops)
{
    ScriptedServer server({Script{"HTTP/1.0 401 Authentication Required\r\n\r\n", true}});
    ToneFeed feed;
    IcecastClient client(serverAt(server.port()), "wrong", feed);
    Recorder r(client);
    QSignalSpy finished(&client, &IcecastClient::finished);
    client.start();
    ASSERT_TRUE(finished.wait(10000));
    QTest::qWait(50); // nothing may follow the failure
    ASSERT_EQ(r.states.size(), 2u);
    EXPECT_EQ(r.states[0], LinkState::connecting());
    EXPECT_EQ(r.states[1], LinkState::failed("wrong source username or password"));
    EXPECT_FALSE(client.isRunning());
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(IcecastClientTest, StreamsAdtsAndReconnectsAfterTheServerDropsIt)
{
    ScriptedServer server({Script{"HTTP/1.1 100 Continue\r\n\r\n", false}});
    ToneFeed feed(44100);
    feed.run();
    IcecastClient client(serverAt(server.port()), "hackme", feed);
    Recorder r(client);
    client.start();
    ASSERT_TRUE(r.waitFor(LinkState::Kind::live));
    ASSERT_TRUE(QTest::qWaitFor([&] { return carriesAdts(server.connections()[0]); }, 10000));
    const QByteArray head = SourceHandshake::icecastRequest(serverAt(server.port()), "hackme", 44100);
    EXPECT_TRUE(server.connections()[0].startsWith(head));
    EXPECT_GE(feed.ensureCalls(), 1);

    server.dropAll();
    ASSERT_TRUE(r.waitFor(LinkState::Kind::live, 2));
    const std::vector<LinkState> expected = {LinkState::connecting(), LinkState::live(),
                                             LinkState::retrying("connection lost"), LinkState::connecting(),
                                             LinkState::live()};
    EXPECT_EQ(r.states, expected);

    client.stop();
    ASSERT_TRUE(r.waitFor(LinkState::Kind::idle));
    EXPECT_EQ(r.states.back(), LinkState::idle());
    EXPECT_EQ(feed.subscriberCount(), 0);
}

TEST_F(IcecastClientTest, AServerThatStopsReadingIsLeftAndRetried)
{
    Script frozen;
    frozen.stalled = true;
    ScriptedServer server({frozen, Script{"HTTP/1.0 200 OK\r\n\r\n", false}});
    ToneFeed feed;
    feed.run(1);
    AudioServer s = serverAt(server.port());
    s.bitrateKbps = 320; // fills the server's window sooner
    IcecastClient client(s, "hackme", feed);
    Recorder r(client);
    client.start();
    ASSERT_TRUE(r.waitFor(LinkState::Kind::live));
    // The source socket probes an idle route instead of trusting it for hours.
    const std::vector<int> keepAlive = keepAliveToPort(server.port());
    ASSERT_EQ(keepAlive.size(), 1u);
    EXPECT_EQ(keepAlive[0], 1);

    // The server takes nothing more: once the queue stands still the link counts as lost,
    // although the server never closed it, and the usual pause and reconnection follow.
    ASSERT_TRUE(r.waitFor(LinkState::Kind::live, 2, 30000));
    const std::vector<LinkState> expected = {LinkState::connecting(), LinkState::live(),
                                             LinkState::retrying(IcecastClient::kStalledMessage),
                                             LinkState::connecting(), LinkState::live()};
    EXPECT_EQ(r.states, expected);
    EXPECT_GE(r.at[3] - r.at[2], qint64(3 * kScale * 1000) - 30);
}

TEST_F(IcecastClientTest, RetriesWithGrowingPausesAndStopsDuringAPause)
{
    quint16 port;
    {
        ScriptedServer gone({});
        port = gone.port();
    }
    // The pauses are read from the client's own time of each state, so a main thread that
    // delivers the reports late on a loaded machine does not shorten them.
    constexpr double kSlower = 0.1;
    IcecastClient::setTimeScaleForTesting(kSlower);
    ToneFeed feed;
    IcecastClient client(serverAt(port), "pw", feed);
    Recorder r(client);
    client.start();
    ASSERT_TRUE(r.waitFor(LinkState::Kind::connecting, 4));
    ASSERT_GE(r.states.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(r.states[i], i % 2 ? LinkState::retrying("Connection refused") : LinkState::connecting());
    for (int n = 1; n <= 3; ++n) // 3, 6, 9 … seconds, scaled
        EXPECT_GE(r.at[size_t(2 * n)] - r.at[size_t(2 * n - 1)], qint64(3 * n * kSlower * 1000) - 1);

    ASSERT_TRUE(r.waitFor(LinkState::Kind::retrying, 4));
    client.stop();
    ASSERT_TRUE(r.waitFor(LinkState::Kind::idle, 1, 2000));
    const size_t seen = r.states.size();
    QTest::qWait(200); // a retry still armed would report here
    EXPECT_EQ(r.states.size(), seen);
    EXPECT_EQ(r.states.back(), LinkState::idle());
}

TEST_F(IcecastClientTest, ReportsWhyAnAttemptCouldNotStart)
{
    ScriptedServer closing({Script{"", true}});
    ScriptedServer silent({Script{}});
    struct Case {
        const char* what;
        AudioServer server;
        LinkState first;
    };
    AudioServer tooFast = serverAt(closing.port());
    tooFast.bitrateKbps = 5000;
    AudioServer huge = serverAt(closing.port());
    huge.bitrateKbps = std::numeric_limits<int64_t>::max();
    AudioServer farPort = serverAt(closing.port());
    farPort.port = 70000;
    AudioServer lastPort = serverAt(closing.port(), ServerKind::shoutcast1);
    lastPort.port = 65535;
    AudioServer tlsSilent = serverAt(silent.port());
    tlsSilent.useTLS = true;
    const Case cases[] = {
        {"closed before any reply", serverAt(closing.port()), LinkState::retrying(TCPError::closed)},
        {"silent icecast is taken as accepting", serverAt(silent.port()), LinkState::live()},
        {"silent shoutcast", serverAt(silent.port(), ServerKind::shoutcast1),
         LinkState::retrying(TCPError::timeout)},
        {"TLS handshake never answered", tlsSilent, LinkState::retrying(TCPError::timeout)},
        {"shoutcast closed before any reply", serverAt(closing.port(), ServerKind::shoutcast1),
         LinkState::retrying(TCPError::closed)},
        {"port out of range", farPort, LinkState::retrying(TCPError::badPort)},
        {"shoutcast port above the last", lastPort, LinkState::retrying(TCPError::badPort)},
        {"bit rate the encoder refuses", tooFast,
         LinkState::failed("the encoder does not take 5000 kbit/s (8 to 320 work)")},
        {"bit rate that would overflow", huge,
         LinkState::failed(
             QString("the encoder does not take %1 kbit/s (8 to 320 work)").arg(huge.bitrateKbps))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToneFeed feed;
        const int before = closing.connectionCount();
        IcecastClient client(c.server, "pw", feed);
        Recorder r(client);
        client.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.states.size() >= 2; }, 10000));
        EXPECT_EQ(r.states[1], c.first);
        // A refused bit rate never takes the mount.
        if (c.first.kind == LinkState::Kind::failed) {
            EXPECT_EQ(closing.connectionCount(), before);
        }
    }
}

TEST_F(IcecastClientTest, ShoutcastTwoSendsTheStreamIdThenTheIcyHead)
{
    ScriptedServer server({Script{"OK2\r\nicy-caps:11\r\n\r\n", false}});
    ToneFeed feed;
    feed.run();
    AudioServer s = serverAt(server.port(), ServerKind::shoutcast2);
    s.shoutcastSID = 3;
    s.stationName = "Night";
    IcecastClient client(s, "pass", feed);
    Recorder r(client);
    client.start();
    ASSERT_TRUE(r.waitFor(LinkState::Kind::live));
    ASSERT_TRUE(QTest::qWaitFor([&] { return carriesAdts(server.connections()[0]); }, 10000));
    EXPECT_TRUE(server.connections()[0].startsWith("pass:#3\r\nicy-name:Night\r\n"));
    EXPECT_TRUE(server.connections()[0].contains("content-type:audio/aacp\r\n\r\n\xFF\xF1"));

    // A server that answers anything but OK2 refused the password.
    ScriptedServer refusing({Script{"Invalid Password\r\n", true}});
    IcecastClient wrong(serverAt(refusing.port(), ServerKind::shoutcast1), "nope", feed);
    Recorder w(wrong);
    wrong.start();
    ASSERT_TRUE(w.waitFor(LinkState::Kind::failed));
    EXPECT_EQ(w.states.back(), LinkState::failed("wrong Shoutcast password"));
}

TEST_F(IcecastClientTest, SendsEachTitleOnceAndAgainAfterEveryHandshake)
{
    ScriptedServer server({Script{"HTTP/1.0 200 OK\r\n\r\n", false}});
    ToneFeed feed;
    IcecastClient client(serverAt(server.port()), "hackme", feed);
    Recorder r(client);
    client.sendMetadata("Before Start"); // only remembered
    QTest::qWait(50);
    EXPECT_TRUE(server.titleRequests().empty());
    client.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.titleRequests().size() == 1; }, 10000));
    EXPECT_TRUE(server.titleRequests()[0].startsWith(
        "GET /admin/metadata?mount=%2Flive&mode=updinfo&song=Before%20Start&charset=UTF-8 HTTP/1.1\r\n"));
    EXPECT_TRUE(server.titleRequests()[0].contains("Authorization: Basic c291cmNlOmhhY2ttZQ==\r\n"));
    client.sendMetadata("Before Start");
    client.sendMetadata(QString::fromUtf8("Caf\u00e9 + Cr\u00e8me"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.titleRequests().size() == 2; }, 10000));
    EXPECT_TRUE(server.titleRequests()[1].contains("song=Caf%C3%A9%20%2B%20Cr%C3%A8me&"));
    server.dropAll();
    ASSERT_TRUE(r.waitFor(LinkState::Kind::live, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.titleRequests().size() == 3; }, 10000));
    EXPECT_TRUE(server.titleRequests()[2].contains("song=Caf%C3%A9"));
    QTest::qWait(50); // the title is sent once per connection, not again
    EXPECT_EQ(server.titleRequests().size(), 3u);
}

TEST_F(IcecastClientTest, ATitleUpdateFollowsNoRedirect)
{
    ScriptedServer server({Script{"HTTP/1.0 200 OK\r\n\r\n", false}});
    ScriptedServer elsewhere({});
    server.setTitleReply(QString("HTTP/1.1 302 Found\r\nLocation: http://localhost:%1/steal\r\n"
                                 "Content-Length: 0\r\nConnection: close\r\n\r\n")
                             .arg(elsewhere.port())
                             .toUtf8());
    ToneFeed feed;
    IcecastClient client(serverAt(server.port()), "hackme", feed);
    Recorder r(client);
    client.sendMetadata("First");
    client.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.titleRequests().size() == 1; }, 10000));
    client.sendMetadata("Second");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.titleRequests().size() == 2; }, 10000));
    // The second listener hears nothing: neither the request nor the password.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !elsewhere.titleRequests().empty(); }, 1000));
    EXPECT_EQ(elsewhere.connectionCount(), 0);
}
