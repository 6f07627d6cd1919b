/*
 * Turns the streaming settings into JSON and back, and supplies the fixed texts for server kinds,
 * link states and password accounts. The encode functions nest servers and export settings inside
 * one object, and decodeConfig takes it apart with decodeServer and decodeExport. Decoding is all
 * or nothing: one bad field anywhere makes the whole configuration std::nullopt, so callers never
 * get a half-filled one. Keys and raw values are a storage format, so a change on the encoding
 * side needs its match on the decoding side.
 */
#include "streaming/StreamingModels.h"

#include "core/JsonFields.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace quorvane {

// These texts are stored in the settings, so renaming one makes existing files undecodable. The
// return after the switch covers a value outside the enumerators.
QString rawValue(ServerKind kind)
{
    switch (kind) {
    case ServerKind::icecast:
        return "icecast";
    case ServerKind::shoutcast1:
        return "shoutcast1";
    case ServerKind::shoutcast2:
        return "shoutcast2";
    }
    return {};
}

// Searches through rawValue, so the two directions cannot drift apart. A new kind must also be in
// kAllServerKinds to be found. The match is exact: "icecast" is found, "Icecast" gives
// std::nullopt.
std::optional<ServerKind> serverKindFromRawValue(const QString& text)
{
    for (ServerKind k : kAllServerKinds)
        if (rawValue(k) == text)
            return k;
    return std::nullopt;
}

// Names the Keychain entry, as in "audio.<UUID in capitals>.password". Any change to this form,
// even of letter case, would look for passwords under a different account.
QString passwordAccount(const QUuid& serverID)
{
    return "audio." + serverID.toString(QUuid::WithoutBraces).toUpper() + ".password";
}

QString LinkState::label() const
{
    switch (kind) {
    case Kind::idle:
        return "Disconnected";
    case Kind::connecting:
        return QString::fromUtf8("Connecting\u2026");
    case Kind::live:
        return "On air";
    case Kind::retrying:
        return QString::fromUtf8("Retrying \u2014 ") + message;
    case Kind::failed:
        return QString::fromUtf8("Failed \u2014 ") + message;
    }
    return {};
}

namespace StreamingJSON {

namespace {

// Checked before QUuid::fromString, which also takes text in braces and answers malformed text
// with a null id instead of an error. Both letter cases pass, though encode writes capitals.
bool isCanonicalUuidText(const QString& s)
{
    // Anchored to the whole text: "$" alone would also accept a final line feed.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"));
    return re.match(s).hasMatch();
}

} // namespace

// The password is left out, as it lives in the Keychain under passwordAccount(id). The qint64
// casts select QJsonValue's integer constructor explicitly.
QJsonObject encode(const AudioServer& s)
{
    return QJsonObject{
        {"id", s.id.toString(QUuid::WithoutBraces).toUpper()},
        {"name", s.name},
        {"kind", rawValue(s.kind)},
        {"host", s.host},
        {"port", qint64(s.port)},
        {"useTLS", s.useTLS},
        {"mount", s.mount},
        {"username", s.username},
        {"bitrateKbps", qint64(s.bitrateKbps)},
        {"stationName", s.stationName},
        {"genre", s.genre},
        {"description", s.description},
        {"website", s.website},
        {"isPublic", s.isPublic},
        {"autoConnect", s.autoConnect},
        {"legacySourceMethod", s.legacySourceMethod},
        {"shoutcastSID", qint64(s.shoutcastSID)},
    };
}

// The key is "template" but the field templateText, because template is a reserved word in C++.
QJsonObject encode(const ExportSettings& e)
{
    return QJsonObject{
        {"enabled", e.enabled},       {"folderPath", e.folderPath},
        {"template", e.templateText}, {"writeJSON", e.writeJSON},
        {"writeHTML", e.writeHTML},   {"historyCount", qint64(e.historyCount)},
        {"serveHTTP", e.serveHTTP},   {"httpPort", qint64(e.httpPort)},
    };
}

QJsonObject encode(const StreamingConfig& c)
{
    QJsonArray servers;
    // List order is kept and has meaning: the hub takes the first server's name for the export
    // fallback and for new servers.
    for (const AudioServer& s : c.servers)
        servers.append(encode(s));
    return QJsonObject{
        {"servers", servers},
        {"export", encode(c.exportSettings)},
        {"announcedTypes", QJsonArray::fromStringList(c.announcedTypes)},
        {"fallbackText", c.fallbackText},
    };
}

std::optional<AudioServer> decodeServer(const QJsonObject& o)
{
    JsonFields r{o};
    AudioServer s;
    const QString id = r.text("id");
    s.name = r.text("name");
    const auto kind = serverKindFromRawValue(r.text("kind"));
    s.host = r.text("host");
    s.port = r.integer("port");
    s.useTLS = r.flag("useTLS");
    s.mount = r.text("mount");
    s.username = r.text("username");
    s.bitrateKbps = r.integer("bitrateKbps");
    s.stationName = r.text("stationName");
    s.genre = r.text("genre");
    s.description = r.text("description");
    s.website = r.text("website");
    s.isPublic = r.flag("isPublic");
    s.autoConnect = r.flag("autoConnect");
    s.legacySourceMethod = r.flag("legacySourceMethod");
    s.shoutcastSID = r.integer("shoutcastSID");
    // The fields are read without a check after each one; r.ok() answers for all of them here. The
    // kind and the id need their own tests, since a readable string can still be an unknown kind
    // or a malformed id.
    if (!r.ok() || !kind || !isCanonicalUuidText(id))
        return std::nullopt;
    s.kind = *kind;
    s.id = QUuid::fromString(id);
    return s;
}

std::optional<ExportSettings> decodeExport(const QJsonObject& o)
{
    JsonFields r{o};
    ExportSettings e;
    e.enabled = r.flag("enabled");
    e.folderPath = r.text("folderPath");
    e.templateText = r.text("template");
    e.writeJSON = r.flag("writeJSON");
    e.writeHTML = r.flag("writeHTML");
    e.historyCount = r.integer("historyCount");
    e.serveHTTP = r.flag("serveHTTP");
    e.httpPort = r.integer("httpPort");
    if (!r.ok())
        return std::nullopt;
    return e;
}

std::optional<StreamingConfig> decodeConfig(const QJsonObject& o)
{
    JsonFields r{o};
    const QJsonValue servers = r.need("servers");
    const QJsonValue exportValue = r.need("export");
    const QJsonValue types = r.need("announcedTypes");
    StreamingConfig c;
    c.fallbackText = r.text("fallbackText");
    // need() hands back raw values, so their types are tested here, before toArray() or toObject()
    // could turn a wrong type into an empty container.
    if (!r.ok() || !servers.isArray() || !exportValue.isObject() || !types.isArray())
        return std::nullopt;
    // Drops whatever a default StreamingConfig holds, so that a stored empty list stays empty and
    // stored servers are not appended to defaults.
    c.servers.clear();
    for (const QJsonValue& v : servers.toArray()) {
        if (!v.isObject())
            return std::nullopt;
        auto s = decodeServer(v.toObject());
        // With three servers stored and the second one's id malformed, the first and third are
        // rejected too.
        if (!s)
            return std::nullopt;
        c.servers.push_back(*s);
    }
    auto e = decodeExport(exportValue.toObject());
    if (!e)
        return std::nullopt;
    c.exportSettings = *e;
    c.announcedTypes.clear();
    for (const QJsonValue& v : types.toArray()) {
        // toString() would turn a number into an empty string, so other types are refused first.
        // The text itself is not compared with known types; one that matches none announces
        // nothing.
        if (!v.isString())
            return std::nullopt;
        c.announcedTypes.append(v.toString());
    }
    return c;
}

} // namespace StreamingJSON

} // namespace quorvane
