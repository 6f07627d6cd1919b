#include "streaming/SourceHandshake.h"
#include "streaming/TitleUpdate.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::SourceHandshake;

namespace {
AudioServer station()
{
    AudioServer s;
    s.name = "Entry";
    s.host = "stream.example";
    s.port = 8000;
    s.mount = "live";
    s.username = "source";
    s.bitrateKbps = 128;
    s.genre = "Jazz";
    s.description = "Late night";
    s.website = "http://radio.example/";
    s.isPublic = true;
    return s;
}
} // namespace

TEST(SourceHandshake, IcecastPutRequestBytes)
{
    EXPECT_EQ(icecastRequest(station(), "hackme", 44100),
              QByteArray("PUT /live HTTP/1.1\r\n"
                         "Host: stream.example:8000\r\n"
                         "Authorization: Basic c291cmNlOmhhY2ttZQ==\r\n"
                         "User-Agent: Quorvane/1.0\r\n"
                         "Content-Type: audio/aac\r\n"
                         "ice-name: Entry\r\n"
                         "ice-description: Late night\r\n"
                         "ice-genre: Jazz\r\n"
                         "ice-url: http://radio.example/\r\n"
                         "ice-public: 1\r\n"
                         "ice-bitrate: 128\r\n"
                         "ice-audio-info: ice-samplerate=44100;ice-bitrate=128;ice-channels=2\r\n"
                         "Expect: 100-continue\r\n"
                         "\r\n"));
}

TEST(SourceHandshake, LegacySourceRequestBytes)
{
    AudioServer s = station();
    s.legacySourceMethod = true;
    s.stationName = "Night Owl";
    s.isPublic = false;
    EXPECT_EQ(icecastRequest(s, "pw", 48000),
              QByteArray("SOURCE /live HTTP/1.0\r\n"
                         "Host: stream.example:8000\r\n"
                         "Authorization: Basic c291cmNlOnB3\r\n"
                         "User-Agent: Quorvane/1.0\r\n"
                         "Content-Type: audio/aac\r\n"
                         "ice-name: Night Owl\r\n"
                         "ice-description: Late night\r\n"
                         "ice-genre: Jazz\r\n"
                         "ice-url: http://radio.example/\r\n"
                         "ice-public: 0\r\n"
                         "ice-bitrate: 128\r\n"
                         "ice-audio-info: ice-samplerate=48000;ice-bitrate=128;ice-channels=2\r\n"
                         "\r\n"));
}

TEST(SourceHandshake, ShoutcastLines)
{
    AudioServer s = station();
    s.kind = ServerKind::shoutcast1;
    s.shoutcastSID = 3;
    EXPECT_EQ(shoutcastPasswordLine(s, "pw"), QByteArray("pw\r\n"));
    s.kind = ServerKind::shoutcast2;
    EXPECT_EQ(shoutcastPasswordLine(s, "pw"), QByteArray("pw:#3\r\n"));
    s.shoutcastSID = 1;
    EXPECT_EQ(shoutcastPasswordLine(s, "pw"), QByteArray("pw\r\n"));
    EXPECT_EQ(shoutcastHeaders(s), QByteArray("icy-name:Entry\r\n"
                                              "icy-genre:Jazz\r\n"
                                              "icy-url:http://radio.example/\r\n"
                                              "icy-pub:1\r\n"
                                              "icy-br:128\r\n"
                                              "content-type:audio/aacp\r\n"
                                              "\r\n"));
}

TEST(SourceHandshake, NoFieldCanSplitTheRequest)
{
    AudioServer s = station();
    s.stationName = "Evil\r\nice-public: 1\r\nX: y";
    s.genre = QString("Tab\there") + QChar(0x7F) + QChar(0x2028);
    s.mount = "/a b/\r\nGET /x?y=1";
    const QByteArray request = icecastRequest(s, "pw\r\n", 44100);
    EXPECT_TRUE(request.startsWith("PUT /a%20b/%0D%0AGET%20/x%3Fy%3D1 HTTP/1.1\r\n")) << request.constData();
    EXPECT_TRUE(request.contains("\r\nice-name: Evilice-public: 1X: y\r\n"));
    EXPECT_TRUE(request.contains("\r\nice-genre: Tabhere\r\n"));
    // One line break per header, and the head ends exactly once.
    EXPECT_EQ(request.count("\r\n"), 14);
    s.kind = ServerKind::shoutcast1;
    EXPECT_EQ(shoutcastPasswordLine(s, "pw\r\nicy-pub:1"), QByteArray("pwicy-pub:1\r\n"));
    s.mount = "";
    EXPECT_EQ(encodedMountPath(s), QByteArray("/"));
    s.mount = QString::fromUtf8("r\u00e4dio");
    EXPECT_EQ(encodedMountPath(s), QByteArray("/r%C3%A4dio"));
}

TEST(SourceHandshake, JudgesTheIcecastStatusLine)
{
    using K = Verdict::Kind;
    const std::tuple<QByteArray, K, QString> cases[] = {
        {"HTTP/1.1 100 Continue\r\n\r\n", K::accepted, ""},
        {"HTTP/1.0 200 OK\r\n\r\n", K::accepted, ""},
        {"HTTP/1.0 401 Authentication Required\r\n", K::refused, "wrong source username or password"},
        {"HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\n\r\nMountpoint in use", K::refused,
         "mount point refused (already in use or not allowed)"},
        {"HTTP/1.1 404 Not Found\r\n\r\n", K::refused, "server replied: HTTP/1.1 404 Not Found"},
        // Codes are read from the status line, not found anywhere in the text.
        {"HTTP/1.1 500 Error 401\r\n\r\n", K::refused, "server replied: HTTP/1.1 500 Error 401"},
        {"HTTP/1.1 200 OK\r\nX-Note: 403\r\n\r\n", K::accepted, ""},
        {"ICY 401 Service Unavailable\r\n", K::refused, "wrong source username or password"},
        {"OK2\r\nicy-caps:11\r\n", K::accepted, ""},
        {"HTTP/1.1 20", K::incomplete, ""},
        {"HT", K::incomplete, ""},
    };
    for (const auto& [bytes, kind, message] : cases) {
        SCOPED_TRACE(bytes.constData());
        const Verdict v = judgeIcecastReply(bytes);
        EXPECT_EQ(v.kind, kind);
        EXPECT_EQ(v.message, message);
    }
}

TEST(TitleUpdate, AddressesPerServerKind)
{
    AudioServer ice = station();
    ice.host = "127.0.0.1";
    AudioServer sc1 = ice;
    sc1.kind = ServerKind::shoutcast1;
    AudioServer sc2 = sc1;
    sc2.kind = ServerKind::shoutcast2;
    AudioServer tls = ice;
    tls.useTLS = true;
    AudioServer bare = sc1;
    bare.website.clear();
    const std::pair<AudioServer, QString> cases[] = {
        {ice,
         "http://127.0.0.1:8000/admin/metadata?mount=%2Flive&mode=updinfo&song=A%20%2B%20B&charset=UTF-8"},
        {tls,
         "https://127.0.0.1:8000/admin/metadata?mount=%2Flive&mode=updinfo&song=A%20%2B%20B&charset=UTF-8"},
        {sc1, "http://127.0.0.1:8000/"
              "admin.cgi?mode=updinfo&pass=p%26w&song=A%20%2B%20B&url=http%3A%2F%2Fradio.example%2F"},
        {sc2, "http://127.0.0.1:8000/"
              "admin.cgi?sid=1&mode=updinfo&pass=p%26w&song=A%20%2B%20B&url=http%3A%2F%2Fradio.example%2F"},
        {bare, "http://127.0.0.1:8000/admin.cgi?mode=updinfo&pass=p%26w&song=A%20%2B%20B"},
    };
    for (const auto& [server, expected] : cases) {
        SCOPED_TRACE(expected.toStdString());
        const auto url = TitleUpdate::url(server, "p&w", "A + B");
        ASSERT_TRUE(url);
        EXPECT_EQ(url->toEncoded(), expected.toUtf8());
    }
    const auto request = TitleUpdate::request(ice, "hackme", "x");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->rawHeader("Authorization"), "Basic c291cmNlOmhhY2ttZQ==");
    EXPECT_EQ(request->header(QNetworkRequest::UserAgentHeader).toByteArray(),
              QByteArray("Quorvane/") + QUORVANE_VERSION + " (Mozilla compatible)");
    EXPECT_TRUE(TitleUpdate::request(sc1, "pw", "x")->rawHeader("Authorization").isEmpty());
    ice.port = 70000;
    EXPECT_FALSE(TitleUpdate::url(ice, "pw", "x"));
}
