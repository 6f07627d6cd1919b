#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvane {

/// The source protocol of a stream server, stored as its text.
enum class ServerKind { icecast, shoutcast1, shoutcast2 };

inline constexpr ServerKind kAllServerKinds[] = {ServerKind::icecast, ServerKind::shoutcast1,
                                                 ServerKind::shoutcast2};

QString rawValue(ServerKind kind);
std::optional<ServerKind> serverKindFromRawValue(const QString& text);

/// The loopback host a new server points at.
inline constexpr const char* kDefaultServerHost = "127.0.0.1";

/// One stream server. The record holds no password: that lives in the keyring under
/// passwordAccount(id).
struct AudioServer {
    QUuid id = QUuid::createUuid();
    QString name = "My Station";
    ServerKind kind = ServerKind::icecast;
    QString host = kDefaultServerHost;
    int64_t port = 8000;
    bool useTLS = false;
    QString mount = "/stream";
    QString username = "source";
    int64_t bitrateKbps = 128;
    QString stationName;
    QString genre;
    QString description;
    QString website;
    bool isPublic = false;
    bool autoConnect = false;
    bool legacySourceMethod = false;
    int64_t shoutcastSID = 1;

    /// The name announced to the server: stationName, or name when that is empty.
    QString streamName() const { return stationName.isEmpty() ? name : stationName; }
    /// The mount with a leading "/" ("/" for an empty mount), not yet escaped.
    QString mountPath() const { return mount.startsWith('/') ? mount : "/" + mount; }

    bool operator==(const AudioServer&) const = default;
};

/// The keyring account of a server's stream password.
QString passwordAccount(const QUuid& serverID);

/// Settings of the now-playing export files and their HTTP server.
struct ExportSettings {
    bool enabled = false;
    QString folderPath;
    QString templateText = "%artist% - %title%";
    bool writeJSON = true;
    bool writeHTML = true;
    int64_t historyCount = 20;
    bool serveHTTP = false;
    int64_t httpPort = 8088;

    bool operator==(const ExportSettings&) const = default;
};

/// The whole stream configuration, stored as the JSON settings file "streaming".
struct StreamingConfig {
    std::vector<AudioServer> servers;
    ExportSettings exportSettings;
    /// Track type texts whose items go out with their own title; only membership counts,
    /// but the order is kept (and compared).
    QStringList announcedTypes = {"music", "sermon"};
    QString fallbackText;

    bool operator==(const StreamingConfig&) const = default;
};

/// The state of one server's connection, as its source client reports it.
struct LinkState {
    enum class Kind { idle, connecting, live, retrying, failed };
    Kind kind = Kind::idle;
    /// Only retrying and failed carry a message.
    QString message;

    static LinkState idle() { return {Kind::idle, {}}; }
    static LinkState connecting() { return {Kind::connecting, {}}; }
    static LinkState live() { return {Kind::live, {}}; }
    static LinkState retrying(const QString& m) { return {Kind::retrying, m}; }
    static LinkState failed(const QString& m) { return {Kind::failed, m}; }

    /// The text the screens show ("On air", "Retrying — connection lost").
    QString label() const;

    bool operator==(const LinkState& o) const
    {
        const bool hasMessage = kind == Kind::retrying || kind == Kind::failed;
        return kind == o.kind && (!hasMessage || message == o.message);
    }
};

/// The JSON form of the "streaming" file. Decoding is strict: every listed key is required
/// at every level, unknown keys are ignored, and any value of the wrong type (a fraction
/// where a whole number belongs, an id that is no UUID, an unknown kind) fails the whole
/// document.
namespace StreamingJSON {
QJsonObject encode(const StreamingConfig& config);
QJsonObject encode(const AudioServer& server);
QJsonObject encode(const ExportSettings& settings);
std::optional<StreamingConfig> decodeConfig(const QJsonObject& object);
std::optional<AudioServer> decodeServer(const QJsonObject& object);
std::optional<ExportSettings> decodeExport(const QJsonObject& object);
} // namespace StreamingJSON

} // namespace quorvane

Q_DECLARE_METATYPE(quorvane::LinkState)
