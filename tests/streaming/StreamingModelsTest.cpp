#include "core/JSONStore.h"
#include "streaming/StreamingModels.h"
#include "support/TempStation.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {
QJsonObject sampleConfig()
{
    StreamingConfig c;
    AudioServer s;
    s.name = "Main";
    s.kind = ServerKind::shoutcast2;
    s.port = 9000;
    s.shoutcastSID = 3;
    s.genre = "Jazz";
    c.servers = {s, AudioServer()};
    c.exportSettings.enabled = true;
    c.exportSettings.httpPort = 9090;
    c.fallbackText = "Radio";
    return StreamingJSON::encode(c);
}

QJsonObject withServerField(const QString& key, const QJsonValue& value)
{
    QJsonObject o = sampleConfig();
    QJsonArray servers = o["servers"].toArray();
    QJsonObject s = servers[0].toObject();
    if (value.isUndefined())
        s.remove(key);
    else
        s[key] = value;
    servers[0] = s;
    o["servers"] = servers;
    return o;
}
} // namespace

TEST(StreamingModels, ANewServerHasTheDocumentedDefaults)
{
    const AudioServer a, b;
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.name, "My Station");
    EXPECT_EQ(a.kind, ServerKind::icecast);
    EXPECT_EQ(a.host, "127.0.0.1");
    EXPECT_EQ(a.port, 8000);
    EXPECT_EQ(a.mount, "/stream");
    EXPECT_EQ(a.username, "source");
    EXPECT_EQ(a.bitrateKbps, 128);
    EXPECT_EQ(a.shoutcastSID, 1);
    EXPECT_FALSE(a.useTLS || a.isPublic || a.autoConnect || a.legacySourceMethod);
    const StreamingConfig c;
    EXPECT_EQ(c.announcedTypes, QStringList({"music", "sermon"}));
    EXPECT_EQ(c.exportSettings.templateText, "%artist% - %title%");
    EXPECT_EQ(c.exportSettings.httpPort, 8088);
    EXPECT_EQ(passwordAccount(QUuid("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}")),
              "audio.3F2504E0-4F89-11D3-9A0C-0305E82C3301.password");
}

TEST(StreamingModels, RoundTripsThroughTheStreamingFile)
{
    test::TempStation station;
    const auto original = StreamingJSON::decodeConfig(sampleConfig());
    ASSERT_TRUE(original);
    ASSERT_TRUE(JSONStore::save(StreamingJSON::encode(*original), "streaming"));
    const auto stored = JSONStore::load("streaming");
    ASSERT_TRUE(stored);
    EXPECT_EQ(StreamingJSON::decodeConfig(stored->toObject()), original);
    // The id is written in upper case and no password appears anywhere.
    const QString id = stored->toObject()["servers"].toArray()[0].toObject()["id"].toString();
    EXPECT_EQ(id, id.toUpper());
    EXPECT_FALSE(QJsonDocument(stored->toObject()).toJson().contains("password"));
}

TEST(StreamingModels, DecodingIsStrictAboutEveryListedKey)
{
    struct Case {
        const char* what;
        QJsonObject json;
        bool loads;
    };
    QJsonObject noExport = sampleConfig();
    noExport.remove("export");
    QJsonObject badExport = sampleConfig();
    QJsonObject e = badExport["export"].toObject();
    e["httpPort"] = "8088";
    badExport["export"] = e;
    QJsonObject extra = sampleConfig();
    extra["colour"] = "red";
    QJsonObject badType = sampleConfig();
    badType["announcedTypes"] = QJsonArray{"music", 3};
    const Case cases[] = {
        {"complete file", sampleConfig(), true},
        {"unknown keys ignored", withServerField("colour", "blue"), true},
        {"unknown top-level key ignored", extra, true},
        {"server lacks shoutcastSID", withServerField("shoutcastSID", QJsonValue::Undefined), false},
        {"unknown kind", withServerField("kind", "shoutcast3"), false},
        {"id is not a UUID", withServerField("id", "server-1"), false},
        {"id in braces", withServerField("id", "{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"), false},
        {"id with a final line feed", withServerField("id", "3F2504E0-4F89-11D3-9A0C-0305E82C3301\n"), false},
        {"fractional port", withServerField("port", 8000.5), false},
        {"port as text", withServerField("port", "8000"), false},
        {"flag as number", withServerField("useTLS", 1), false},
        {"port too large to hold exactly", withServerField("port", 1e300), false},
        {"export missing", noExport, false},
        {"export field of the wrong type", badExport, false},
        {"announced type that is no text", badType, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StreamingJSON::decodeConfig(c.json).has_value(), c.loads);
    }
}

TEST(StreamingModels, EqualityCoversOrderAndLinkStateMessages)
{
    StreamingConfig a, b;
    b.announcedTypes = {"sermon", "music"};
    EXPECT_NE(a, b);
    EXPECT_EQ(LinkState::retrying("x"), LinkState::retrying("x"));
    EXPECT_NE(LinkState::retrying("x"), LinkState::retrying("y"));
    EXPECT_NE(LinkState::retrying("x"), LinkState::failed("x"));

    const std::pair<LinkState, QString> labels[] = {
        {LinkState::idle(), "Disconnected"},
        {LinkState::connecting(), QString::fromUtf8("Connecting\u2026")},
        {LinkState::live(), "On air"},
        {LinkState::retrying("connection lost"), QString::fromUtf8("Retrying \u2014 connection lost")},
        {LinkState::failed("wrong Shoutcast password"),
         QString::fromUtf8("Failed \u2014 wrong Shoutcast password")},
    };
    for (const auto& [state, label] : labels)
        EXPECT_EQ(state.label(), label);
    EXPECT_EQ(serverKindFromRawValue("shoutcast1"), ServerKind::shoutcast1);
    EXPECT_FALSE(serverKindFromRawValue("Icecast"));
}
