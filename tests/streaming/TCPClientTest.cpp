#include "FakeServers.h"
#include "streaming/TCPClient.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <gtest/gtest.h>

using namespace quorvane;
using test::Script;
using test::ScriptedServer;

namespace {
std::optional<QString> connectOffThread(TCPClient& c, const QString& host, int64_t port, bool tls,
                                        double timeout = 5)
{
    auto f = QtConcurrent::run([&] { return c.connect(host, port, tls, timeout); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.isFinished(); }, 15000));
    return f.result();
}

const test::TestTls& tls()
{
    static QTemporaryDir dir;
    static const test::TestTls t = test::TestTls::make(dir.path());
    return t;
}
} // namespace

TEST(TCPClient, ExchangesBytesAndCountsWhatIsPending)
{
    ScriptedServer server({Script{"hello", false}});
    TCPClient c;
    EXPECT_FALSE(c.takeBytes(1));
    ASSERT_EQ(connectOffThread(c, "127.0.0.1", server.port(), false), std::nullopt);
    c.send(QByteArray(300, 'a'));
    EXPECT_LE(c.pending(), 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.pending() == 0; }, 5000));
    std::optional<QByteArray> got;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(got = c.takeBytes(5)); }, 5000));
    EXPECT_EQ(*got, "hello");
    EXPECT_FALSE(c.takeBytes(1));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.connections().size() == 1 && server.connections()[0].size() == 300; }));
}

TEST(TCPClient, PendingShowsWhatAStalledPeerHasNotTaken)
{
    Script stalled;
    stalled.stalled = true;
    ScriptedServer server({stalled});
    TCPClient c;
    ASSERT_EQ(connectOffThread(c, "127.0.0.1", server.port(), false), std::nullopt);
    constexpr int64_t kSent = 64 << 20;
    for (int i = 0; i < 64; ++i)
        c.send(QByteArray(1 << 20, 'a'));
    // The kernel takes a few megabytes; the rest stays counted, and send never waited.
    EXPECT_GT(c.pending(), kSent / 2);
    EXPECT_LE(c.pending(), kSent);
}

TEST(TCPClient, AClosedPeerEndsTheConnectionWithoutSigpipe)
{
    ScriptedServer server({Script{"bye", true}});
    TCPClient c;
    ASSERT_EQ(connectOffThread(c, "127.0.0.1", server.port(), false), std::nullopt);
    c.send("x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.isClosed(); }, 5000));
    const int64_t before = c.pending();
    // Writing on, into a socket the peer has closed, must neither raise SIGPIPE nor queue.
    for (int i = 0; i < 200; ++i)
        c.send(QByteArray(65536, 'z'));
    EXPECT_EQ(c.pending(), before);
    EXPECT_TRUE(c.waitClosed(0));
}

TEST(TCPClient, ReportsConnectFailuresInPlainWords)
{
    quint16 freePort;
    {
        ScriptedServer probe({});
        freePort = probe.port();
    }
    struct Case {
        int64_t port;
        QString error;
    };
    for (const Case& c : {Case{freePort, "Connection refused"}, Case{0, TCPError::badPort},
                          Case{65536, TCPError::badPort}, Case{-1, TCPError::badPort}}) {
        SCOPED_TRACE(c.port);
        TCPClient client;
        EXPECT_EQ(connectOffThread(client, "127.0.0.1", c.port, false), c.error);
    }
}

TEST(TCPClient, ACloseEndsAConnectThatIsStillWaiting)
{
    // A TLS server that never answers the handshake keeps the connect waiting until close().
    ScriptedServer silent({});
    TCPClient c;
    auto f = QtConcurrent::run([&] { return c.connect("127.0.0.1", silent.port(), true, 30); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.connectionCount() == 1; }, 5000));
    c.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.isFinished(); }, 5000));
    EXPECT_EQ(f.result(), TCPError::closed);

    TCPClient late;
    auto timedOut = QtConcurrent::run([&] { return late.connect("127.0.0.1", silent.port(), true, 0.2); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return timedOut.isFinished(); }, 5000));
    EXPECT_EQ(timedOut.result(), TCPError::timeout);
    EXPECT_TRUE(late.isClosed());
}

TEST(TCPClient, TlsVerifiesTheCertificateAndTheHostName)
{
    ASSERT_FALSE(tls().ca.isEmpty()) << "openssl could not make the test certificates";
    ScriptedServer server({Script{"secret hello", false}}, &tls());
    {
        // Without the test CA the system's store does not know the server.
        TCPClient c;
        const auto error = connectOffThread(c, "localhost", server.port(), true);
        ASSERT_TRUE(error);
        EXPECT_NE(*error, TCPError::timeout);
    }
    TCPClient::setExtraCaCertificatesForTesting(tls().ca);
    {
        TCPClient c;
        ASSERT_EQ(connectOffThread(c, "localhost", server.port(), true), std::nullopt);
        c.send("hi");
        std::optional<QByteArray> got;
        EXPECT_TRUE(QTest::qWaitFor([&] { return bool(got = c.takeBytes(12)); }, 5000));
    }
    {
        // The certificate names localhost, not the address.
        TCPClient c;
        const auto error = connectOffThread(c, "127.0.0.1", server.port(), true);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains("host name", Qt::CaseInsensitive)) << error->toStdString();
    }
    TCPClient::setExtraCaCertificatesForTesting({});
}
