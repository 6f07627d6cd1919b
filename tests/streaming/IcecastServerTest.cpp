// Against a real Icecast 2.4 on loopback (the icecast fixture).
#include "FakeServers.h"
#include "streaming/IcecastClient.h"
#include "streaming/TCPClient.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvane;
using test::ToneFeed;

namespace {
struct Service {
    QString dir;
    quint16 port = 0, tlsPort = 0, shoutcastPort = 0;
    QString password, admin, adminPassword, ca;

    static Service read(const QString& dir)
    {
        Service s;
        s.dir = dir;
        QFile f(dir + "/service.env");
        if (!f.open(QIODevice::ReadOnly))
            return s;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QString key = QString::fromUtf8(line.left(line.indexOf('=')));
            const QString value = QString::fromUtf8(line.mid(line.indexOf('=') + 1));
            if (key == "port")
                s.port = quint16(value.toUInt());
            else if (key == "tls_port")
                s.tlsPort = quint16(value.toUInt());
            else if (key == "shoutcast_port")
                s.shoutcastPort = quint16(value.toUInt());
            else if (key == "source_password")
                s.password = value;
            else if (key == "admin_user")
                s.admin = value;
            else if (key == "admin_password")
                s.adminPassword = value;
            else if (key == "ca")
                s.ca = value;
        }
        return s;
    }
    static bool control(const QString& action, const QString& dir)
    {
        return QProcess::execute(qEnvironmentVariable("QUORVANE_ICECAST_SCRIPT"), {action, dir}) == 0;
    }

    /// One plain HTTP/1.0 GET; the body, or nothing.
    QByteArray get(const QByteArray& target, bool asAdmin = false) const
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (!s.waitForConnected(3000))
            return {};
        QByteArray request = "GET " + target + " HTTP/1.0\r\n";
        if (asAdmin)
            request += "Authorization: Basic " + (admin + ":" + adminPassword).toUtf8().toBase64() + "\r\n";
        s.write(request + "\r\n");
        QByteArray out;
        while (s.waitForReadyRead(3000))
            out += s.readAll();
        return out.mid(out.indexOf("\r\n\r\n") + 4);
    }
    /// The source of `mount` in status-json.xsl, or an empty object.
    QJsonObject source(const QString& mount) const
    {
        const QJsonObject stats =
            QJsonDocument::fromJson(get("/status-json.xsl")).object()["icestats"].toObject();
        QJsonArray sources =
            stats["source"].isArray() ? stats["source"].toArray() : QJsonArray{stats["source"]};
        for (const QJsonValue& v : sources)
            if (v.toObject()["listenurl"].toString().endsWith(mount))
                return v.toObject();
        return {};
    }
};

/// Icecast's pages and ICY blocks write characters they cannot carry as "&#8212;".
QString resolveReferences(QString text)
{
    static const QRegularExpression reference("&#(\\d+);");
    for (auto m = reference.match(text); m.hasMatch(); m = reference.match(text))
        text.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt()));
    return text;
}

class IcecastServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service = Service::read(qEnvironmentVariable("QUORVANE_ICECAST_DIR"));
        ASSERT_NE(service.port, 0) << "the icecast fixture did not start";
        feed.run(40); // about real time at 48 kHz
    }

    AudioServer server(const QString& mount) const
    {
        AudioServer s;
        s.port = service.port;
        s.mount = mount;
        s.stationName = "Quorvane Test";
        s.genre = "Jazz";
        s.description = "Loopback";
        s.bitrateKbps = 96;
        return s;
    }
    static void record(IcecastClient& c, std::vector<LinkState>& states)
    {
        QObject::connect(&c, &IcecastClient::stateChanged,
                         [&states](const LinkState& s) { states.push_back(s); });
    }
    bool waitLive(const std::vector<LinkState>& states, int count = 1)
    {
        return QTest::qWaitFor(
            [&] { return std::count(states.begin(), states.end(), LinkState::live()) >= count; }, 20000);
    }

    Service service;
    ToneFeed feed;
};
} // namespace

TEST_F(IcecastServerTest, EverySourceProtocolGoesLiveAndAnnouncesTheStream)
{
    const QList<QSslCertificate> ca = QSslCertificate::fromPath(service.ca);
    ASSERT_FALSE(ca.isEmpty());
    TCPClient::setExtraCaCertificatesForTesting(ca);
    AudioServer put = server("/put");
    AudioServer legacy = server("legacy");
    legacy.legacySourceMethod = true;
    AudioServer tls = server("/tls");
    tls.host = "localhost";
    tls.port = service.tlsPort;
    tls.useTLS = true;
    AudioServer shoutcast = server("/ignored");
    shoutcast.kind = ServerKind::shoutcast1;
    shoutcast.port = service.shoutcastPort;
    const std::pair<AudioServer, QString> cases[] = {
        {put, "/put"}, {legacy, "/legacy"}, {tls, "/tls"}, {shoutcast, "/sc"}};
    for (const auto& [s, mountText] : cases) {
        const QString mount = mountText; // a lambda may not capture a structured binding
        SCOPED_TRACE(mount.toStdString());
        IcecastClient client(s, service.password, feed);
        std::vector<LinkState> states;
        record(client, states);
        client.start();
        ASSERT_TRUE(waitLive(states)) << (states.empty() ? "" : states.back().label().toStdString());
        QJsonObject source;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !(source = service.source(mount)).isEmpty(); }, 10000));
        EXPECT_EQ(source["server_name"].toString(), "Quorvane Test");
        EXPECT_EQ(source["genre"].toString(), "Jazz");
        EXPECT_EQ(source["bitrate"].toVariant().toInt(), 96) << QJsonDocument(source).toJson().constData();
        client.stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.source(mount).isEmpty(); }, 10000));
    }
    TCPClient::setExtraCaCertificatesForTesting({});
}

TEST_F(IcecastServerTest, AWrongPasswordFails)
{
    IcecastClient client(server("/wrong"), "not-the-password", feed);
    std::vector<LinkState> states;
    record(client, states);
    client.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return states.size() >= 2; }, 20000));
    EXPECT_EQ(states[1], LinkState::failed("wrong source username or password"));
}

TEST_F(IcecastServerTest, TitlesReachTheStatusPageAndIcyListenersIntact)
{
    IcecastClient client(server("/titled"), service.password, feed);
    std::vector<LinkState> states;
    record(client, states);
    client.start();
    ASSERT_TRUE(waitLive(states));
    const QString title = QString::fromUtf8("Caf\u00e9 \u2014 \u00dcber & Co + 1");
    client.sendMetadata(title);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return resolveReferences(service.source("/titled")["title"].toString()) == title; }, 10000))
        << QJsonDocument(service.source("/titled")).toJson().constData();

    // A listener asking for ICY metadata finds it as StreamTitle in the stream.
    QTcpSocket listener;
    listener.connectToHost(QHostAddress::LocalHost, service.port);
    ASSERT_TRUE(listener.waitForConnected(3000));
    listener.write("GET /titled HTTP/1.0\r\nIcy-MetaData: 1\r\n\r\n");
    // ICY metadata is Latin-1; Icecast writes what lies beyond it as character references.
    QByteArray got;
    auto streamTitle = [&]() -> std::optional<QString> {
        const qsizetype at = got.indexOf("StreamTitle='");
        const qsizetype end = got.indexOf("';", at);
        if (at < 0 || end < 0)
            return std::nullopt;
        return resolveReferences(QString::fromLatin1(got.mid(at + 13, end - at - 13)));
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            listener.waitForReadyRead(50);
            got += listener.readAll();
            return streamTitle() || got.size() > (4 << 20);
        },
        15000));
    EXPECT_TRUE(got.contains("icy-metaint:"));
    EXPECT_EQ(streamTitle(), title);
}

TEST_F(IcecastServerTest, ReconnectsAfterTheAdminKillsTheSource)
{
    IcecastClient::setTimeScaleForTesting(0.2);
    IcecastClient client(server("/killed"), service.password, feed);
    std::vector<LinkState> states;
    record(client, states);
    client.start();
    ASSERT_TRUE(waitLive(states));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.source("/killed").isEmpty(); }, 10000));
    EXPECT_TRUE(service.get("/admin/killsource?mount=/killed", true).contains("<return>1</return>"));
    ASSERT_TRUE(waitLive(states, 2));
    EXPECT_NE(std::find(states.begin(), states.end(), LinkState::retrying("connection lost")), states.end());
    IcecastClient::setTimeScaleForTesting(1);
}

TEST_F(IcecastServerTest, ReconnectsAfterTheServerRestarts)
{
    // A server of its own, so that stopping it disturbs no other test.
    QTemporaryDir dir;
    ASSERT_TRUE(Service::control("start", dir.path()));
    const Service own = Service::read(dir.path());
    IcecastClient::setTimeScaleForTesting(0.2);
    AudioServer s = server("/restart");
    s.port = own.port;
    IcecastClient client(s, own.password, feed);
    std::vector<LinkState> states;
    record(client, states);
    client.start();
    ASSERT_TRUE(waitLive(states));
    ASSERT_TRUE(Service::control("stop", dir.path()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::count(states.begin(), states.end(), LinkState::retrying("connection lost")) == 1; },
        10000));
    ASSERT_TRUE(Service::control("restart", dir.path()));
    EXPECT_TRUE(waitLive(states, 2));
    client.stop();
    Service::control("stop", dir.path());
    IcecastClient::setTimeScaleForTesting(1);
}
