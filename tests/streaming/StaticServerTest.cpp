#include "streaming/MetadataExporter.h"
#include "streaming/StaticServer.h"
#include "support/TempStation.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {
QByteArray fetch(quint16 port, const QList<QByteArray>& pieces)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000))
        return "<no connection>";
    for (const QByteArray& p : pieces) {
        s.write(p);
        s.waitForBytesWritten(1000);
        if (pieces.size() > 1)
            QTest::qWait(30); // let each piece arrive on its own
    }
    QByteArray out;
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(5000))
        out += s.readAll();
    return out + s.readAll();
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class StaticServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StaticServer::setListenAddressForTesting(QHostAddress::LocalHost); }

    void SetUp() override
    {
        root = station.path("Now Playing/x").chopped(2);
        put(root + "/index.html", "<p>hi</p>");
        put(root + "/nowplaying.txt", "Band - Song");
        put(root + "/nowplaying.json", "{}");
        put(root + "/my file.txt", "blank");
        put(station.path("Now Playing2/secret.txt"), "sibling");
        put(station.path("secret.txt"), "outside");
        QFile::link(station.path("secret.txt"), root + "/link.txt");
        QDir().mkpath(root + "/sub");
    }

    test::TempStation station;
    QString root;
    StaticServer server;
};
} // namespace

TEST_F(StaticServerTest, AnswersTheRequestTable)
{
    const quint16 port = freePort();
    ASSERT_EQ(server.start(port, root), std::nullopt);
    struct Case {
        QList<QByteArray> request;
        QByteArray head;
        QByteArray body;
    };
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: ";
    const QByteArray notFound = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n";
    const QByteArray refused =
        "HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain\r\nContent-Length: 18\r\n";
    const Case cases[] = {
        {{"GET / HTTP/1.1\r\nHost: x\r\n\r\n"},
         ok + "text/html; charset=utf-8\r\nContent-Length: 9\r\n",
         "<p>hi</p>"},
        {{"GET /nowplaying.json?t=1 HTTP/1.1\r\n\r\n"}, ok + "application/json; charset=utf-8\r\n", "{}"},
        {{"HEAD /nowplaying.txt HTTP/1.1\r\n\r\n"},
         ok + "text/plain; charset=utf-8\r\nContent-Length: 11\r\n",
         ""},
        {{"HEAD /missing.txt HTTP/1.1\r\n\r\n"}, notFound, ""},
        {{"GET /my%20file.txt HTTP/1.1\r\n\r\n"},
         ok + "text/plain; charset=utf-8\r\nContent-Length: 5\r\n",
         "blank"},
        {{"GET /nowpl", "aying.txt HTTP/1.1\r\n\r\n"}, ok + "text/plain; charset=utf-8\r\n", "Band - Song"},
        {{"POST / HTTP/1.1\r\n\r\n"}, refused, "Method not allowed"},
        {{"GET\r\n\r\n"}, refused, "Method not allowed"},
        {{"get / HTTP/1.1\r\n\r\n"}, refused, "Method not allowed"},
        {{"GET /../secret.txt HTTP/1.1\r\n\r\n"}, notFound, "Not found"},
        {{"GET /%2e%2e/secret.txt HTTP/1.1\r\n\r\n"}, notFound, "Not found"},
        {{"GET /..%2fsecret.txt HTTP/1.1\r\n\r\n"}, notFound, "Not found"},
        {{"GET /sub/..%2F..%2F..%2Fsecret.txt HTTP/1.1\r\n\r\n"}, notFound, "Not found"},
        {{"GET /../Now%20Playing2/secret.txt HTTP/1.1\r\n\r\n"}, notFound, "Not found"},
        {{"GET /link.txt HTTP/1.1\r\n\r\n"}, notFound, "Not found"},
        {{"GET /index.html%00.txt HTTP/1.1\r\n\r\n"}, notFound, "Not found"},
        {{"GET /sub HTTP/1.1\r\n\r\n"}, notFound, "Not found"},
        {{"GET /%zz HTTP/1.1\r\n\r\n"}, notFound, "Not found"},
        {{"\xff\xfe / HTTP/1.1\r\n\r\n"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.join().toStdString());
        const QByteArray reply = fetch(port, c.request);
        EXPECT_TRUE(reply.startsWith(c.head)) << reply.constData();
        if (!c.head.isEmpty()) {
            EXPECT_TRUE(reply.contains(
                "Access-Control-Allow-Origin: *\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n"));
            EXPECT_TRUE(reply.endsWith("\r\n\r\n" + c.body)) << reply.constData();
        }
    }
}

TEST_F(StaticServerTest, ClosesIdleConnectionsAndCapsHowManyStayOpen)
{
    ASSERT_EQ(server.start(0, root), StaticServer::kBadPort);
    const quint16 port = freePort();
    ASSERT_EQ(server.start(port, root), std::nullopt);

    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < StaticServer::kMaxConnections; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(idle.back()->waitForConnected(2000));
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.openConnections() == StaticServer::kMaxConnections; }, 5000));
    // One more is turned away at once, without an answer.
    QTcpSocket extra;
    extra.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(extra.waitForConnected(2000));
    EXPECT_TRUE(extra.waitForDisconnected(2000));
    // The idle ones are closed by the server after its time-out.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return server.openConnections() == 0; }, StaticServer::kIdleTimeoutMs + 3000));
    EXPECT_TRUE(fetch(port, {"GET / HTTP/1.0\r\n\r\n"}).startsWith("HTTP/1.1 200 OK"));
}

TEST_F(StaticServerTest, ExporterReportsBadPortsAndListenErrorsAndFollowsTheSettings)
{
    MetadataExporter exporter;
    ExportSettings s;
    s.enabled = s.serveHTTP = true;
    s.folderPath = root;
    for (int64_t port : {int64_t(0), int64_t(-1), int64_t(70000)}) {
        SCOPED_TRACE(port);
        s.httpPort = port;
        exporter.configureServer(s);
        EXPECT_EQ(exporter.serverError(), QString("Bad port"));
        EXPECT_FALSE(exporter.server().isListening());
    }
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    s.httpPort = holder.serverPort();
    exporter.configureServer(s);
    ASSERT_TRUE(exporter.serverError());
    EXPECT_TRUE(exporter.serverError()->contains("in use", Qt::CaseInsensitive))
        << exporter.serverError()->toStdString();
    EXPECT_FALSE(exporter.server().isListening());

    s.httpPort = freePort();
    exporter.configureServer(s);
    EXPECT_EQ(exporter.serverError(), std::nullopt);
    EXPECT_EQ(exporter.server().port(), s.httpPort);
    s.serveHTTP = false;
    exporter.configureServer(s);
    EXPECT_FALSE(exporter.server().isListening());
    EXPECT_EQ(fetch(quint16(s.httpPort), {"GET / HTTP/1.0\r\n\r\n"}), "<no connection>");
}
