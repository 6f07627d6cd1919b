#include "streaming/MetadataExporter.h"
#include "streaming/StaticServer.h"
#include "support/TempStation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#if defined(__SANITIZE_ADDRESS__)
#define QUORVANE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_UNDER_ASAN 1
#endif
#endif
#if QUORVANE_UNDER_ASAN
// The sanitizer's own count, without its quarantine (GCC ships no header that declares it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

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

/// The kernel's inode of the socket listening on `port`, 0 when none: the same inode means
/// the same listener, never closed in between.
QByteArray listenerInode(quint16 port)
{
    const QByteArray hexPort = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() > 9 && f[1].endsWith(":" + hexPort) && f[3] == "0A")
                return f[9];
        }
    }
    return {};
}

/// Heap bytes this process has in use. Not its resident size: the address sanitizer keeps
/// freed blocks in quarantine for a while, and every chunk an answer passes through would
/// count there.
qint64 heapInUse()
{
#if QUORVANE_UNDER_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

/// The loopback address 127.0.0.n: on Linux all of 127/8 is this host, so clients bound to
/// different ones look like different machines to the server.
QHostAddress loopback(int n)
{
    return QHostAddress(quint32(0x7f000000 + n));
}

/// A raw socket from the loopback source address 127.0.0.`from`, connected to `port`.
int rawClient(quint16 port, int from = 1, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(loopback(from).toIPv4Address());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
        ::close(fd);
        return -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// A raw client with a tiny receive window that sends `request` and then never reads.
int stalledClient(quint16 port, const QByteArray& request, int from)
{
    const int fd = rawClient(port, from, 4096);
    if (fd >= 0 && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// True when the server has closed the raw client (what was queued for it read and dropped).
/// A close leaves what the server's socket still held on its way, and the end comes after
/// it; on a loaded machine that tail can lag the reads, so a pause of a few seconds with
/// nothing arriving and no end is what counts as still open.
bool closedByServer(int fd)
{
    char sink[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno == ECONNRESET))
            return true;
        if (n > 0)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 3000) <= 0)
            return false;
    }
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

TEST_F(StaticServerTest, ConnectionsThatSendNoRequestGiveWayToHonestOnes)
{
    ASSERT_EQ(server.start(0, root), StaticServer::kBadPort);
    const quint16 port = freePort();
    ASSERT_EQ(server.start(port, root), std::nullopt);
    const auto honestFetch = [&] { return fetch(port, {"GET /nowplaying.txt HTTP/1.0\r\n\r\n"}); };

    struct Case {
        const char* name;
        int connections;
        /// Idle clients come from this many addresses, 127.0.0.10 upwards.
        int addresses;
    };
    const Case cases[] = {
        {"one address that reconnects without end", 200, 1},
        {"every slot held by many addresses", StaticServer::kMaxConnections + 16, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> idle;
        for (int i = 0; i < c.connections; ++i) {
            const int fd = rawClient(port, 10 + i % c.addresses);
            ASSERT_GE(fd, 0);
            idle.push_back(fd);
        }
        const int cap =
            std::min(StaticServer::kMaxConnections, c.addresses * StaticServer::kMaxConnectionsPerAddress);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == cap; }, 5000))
            << server.openConnections();
        // The honest request takes the place of the oldest idle one at once, well before
        // the idle ones run out of time.
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(honestFetch().endsWith("\r\n\r\nBand - Song"));
        EXPECT_LT(clock.elapsed(), StaticServer::kRequestTimeoutMs);
        // Those that never send a request are closed after the request time-out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 0; },
                                    StaticServer::kRequestTimeoutMs + 3000));
        for (int fd : idle)
            ::close(fd);
    }
}

TEST_F(StaticServerTest, ReadersThatStopReadingHoldNeitherMemoryNorTheSlotsForLong)
{
    constexpr qint64 kFileBytes = 20 << 20;
    put(root + "/big.bin", QByteArray(kFileBytes, 'x'));
    const quint16 port = freePort();
    ASSERT_EQ(server.start(port, root), std::nullopt);
    const qint64 before = heapInUse();

    std::vector<int> stalled;
    for (int i = 0; i < StaticServer::kMaxConnections; ++i) {
        const int fd = stalledClient(port, "GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n",
                                     10 + i / StaticServer::kMaxConnectionsPerAddress);
        ASSERT_GE(fd, 0);
        stalled.push_back(fd);
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.openConnections() == StaticServer::kMaxConnections; }, 5000));

    // Every slot is busy answering, so an honest request gets in only once the server has
    // given up on the readers that make no progress; meanwhile the server's memory stays small.
    qint64 peak = heapInUse();
    QByteArray honest;
    QElapsedTimer clock;
    clock.start();
    while (!honest.startsWith("HTTP/1.1 200 OK") && clock.elapsed() < StaticServer::kStallTimeoutMs + 5000) {
        peak = std::max(peak, heapInUse());
        honest = fetch(port, {"GET /nowplaying.txt HTTP/1.1\r\n\r\n"});
        QTest::qWait(100);
    }
    EXPECT_TRUE(honest.endsWith("\r\n\r\nBand - Song")) << honest.constData();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return server.openConnections() == 0; }, StaticServer::kStallTimeoutMs));
    // The cap times the per-connection bound, with room for the sockets' own buffers: far
    // below what the answers would take whole.
    EXPECT_LT(peak - before, 64 << 20) << "peak growth " << (peak - before) / 1024 << " KiB";
    for (int fd : stalled) {
        EXPECT_TRUE(closedByServer(fd));
        ::close(fd);
    }
}

TEST_F(StaticServerTest, ASlowReaderGetsALargeFileWhole)
{
    // Far more than the system's socket buffers hold, so the server still has most of the
    // file to send while the reader is slow.
    QByteArray bytes(8 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13 + i / 1000);
    put(root + "/big.bin", bytes);
    const quint16 port = freePort();
    ASSERT_EQ(server.start(port, root), std::nullopt);
    const int fd = rawClient(port);
    ASSERT_GE(fd, 0);
    const QByteArray request = "GET /big.bin HTTP/1.1\r\n\r\n";
    ASSERT_EQ(::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());

    // About 30 kB a second for longer than an answer may stall. On loopback the server's send
    // buffer holds megabytes, and the system lets the server write again only once a third
    // of it has drained: far longer than the stall limit at this pace, though the reader
    // takes bytes the whole time.
    QByteArray reply;
    char chunk[65536];
    const auto slowUntil =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(StaticServer::kStallTimeoutMs + 2000);
    bool open = true;
    while (open && std::chrono::steady_clock::now() < slowUntil) {
        const ssize_t n = ::recv(fd, chunk, 3000, MSG_DONTWAIT);
        if (n > 0)
            reply.append(chunk, n);
        open = n != 0 && !(n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        QTest::qWait(100);
    }
    ASSERT_LT(reply.size(), bytes.size()) << "the slow part read the whole file";
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        reply.append(chunk, n);
    }
    ::close(fd);
    EXPECT_TRUE(reply.startsWith(
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 8388608\r\n"));
    EXPECT_TRUE(reply.endsWith("\r\n\r\n" + bytes)) << "received " << reply.size() << " bytes";
}

TEST_F(StaticServerTest, SendsALargeFileWholeToAReaderThatReads)
{
    QByteArray bytes(3 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4096);
    put(root + "/big.bin", bytes);
    const quint16 port = freePort();
    ASSERT_EQ(server.start(port, root), std::nullopt);
    const QByteArray reply = fetch(port, {"GET /big.bin HTTP/1.1\r\n\r\n"});
    EXPECT_TRUE(reply.startsWith(
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 3145728\r\n"));
    EXPECT_TRUE(reply.endsWith("\r\n\r\n" + bytes));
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

TEST_F(StaticServerTest, ExporterKeepsItsListenerWhileThePortAndFolderStay)
{
    MetadataExporter exporter;
    ExportSettings s;
    s.enabled = s.serveHTTP = true;
    s.folderPath = root;
    s.httpPort = freePort();
    exporter.configureServer(s);
    const QByteArray first = listenerInode(quint16(s.httpPort));
    ASSERT_FALSE(first.isEmpty());

    s.templateText = "%title%";
    s.historyCount = 3;
    exporter.configureServer(s);
    EXPECT_EQ(listenerInode(quint16(s.httpPort)), first) << "other settings keep the listener";
    EXPECT_EQ(exporter.serverError(), std::nullopt);

    const QString other = root + "/elsewhere";
    s.folderPath = other;
    exporter.configureServer(s);
    EXPECT_NE(listenerInode(quint16(s.httpPort)), first) << "another folder starts it afresh";
    put(other + "/nowplaying.txt", "moved");
    EXPECT_TRUE(fetch(quint16(s.httpPort), {"GET /nowplaying.txt HTTP/1.0\r\n\r\n"}).endsWith("moved"));

    const QByteArray second = listenerInode(quint16(s.httpPort));
    s.httpPort = freePort();
    exporter.configureServer(s);
    EXPECT_EQ(exporter.server().port(), s.httpPort) << "another port moves it";
    EXPECT_FALSE(listenerInode(quint16(s.httpPort)).isEmpty());
    EXPECT_NE(listenerInode(quint16(s.httpPort)), second);
}
