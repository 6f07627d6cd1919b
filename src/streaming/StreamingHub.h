#pragma once

#include "streaming/MetadataExporter.h"
#include "streaming/StreamingModels.h"

#include "core/DelayedWrite.h"

#include <QObject>
#include <QUuid>

#include <map>
#include <optional>

namespace quorvane {

class IcecastClient;
class NowPlayingCenter;
class StationFeed;
struct NowPlayingInfo;

/// The one store of the streaming side: the stream settings (saved as the JSON settings
/// file "streaming"), one source client per server meant to be on air, the link state of
/// every server, and the now-playing export with its web server. It follows the
/// now-playing centre: every change goes to each connected server as its stream title and
/// rewrites the export files. Main thread only.
class StreamingHub : public QObject {
    Q_OBJECT
public:
    StreamingHub(StationFeed& feed, NowPlayingCenter& center, QObject* parent = nullptr);
    ~StreamingHub() override;

    /// How long a change waits before it is written: a run of changes (every keystroke of
    /// a text field is one) makes one write, not one synced write each.
    static constexpr int kSaveDelayMs = 500;

    const StreamingConfig& config() const { return m_config; }
    /// Applies a changed configuration at once and saves it within kSaveDelayMs; an equal
    /// one changes nothing.
    void setConfig(const StreamingConfig& config);
    /// Writes a change still waiting for its save now (also done on quitting and by the
    /// destructor).
    void flush();

    /// Link state per server id; no entry = never connected since start-up, or removed.
    const std::map<QUuid, LinkState>& states() const { return m_states; }
    const std::optional<QString>& exportError() const { return m_exportError; }
    const std::optional<QString>& exportWriteError() const { return m_exportWriteError; }
    std::optional<Date> lastExportWrite() const { return m_lastExportWrite; }
    /// Whether a source client runs for the server.
    bool hasClient(const QUuid& id) const { return m_clients.count(id) > 0; }

    void connect(const QUuid& id);
    void disconnect(const QUuid& id);
    QUuid addServer();
    void removeServer(const QUuid& id);
    std::optional<QString> writeExport();
    /// The title used when nothing announceable is on air.
    QString fallbackText(const AudioServer* server) const;

    MetadataExporter& exporter() { return m_exporter; }

    /// The name the station gives itself on the streaming screen ("stationName").
    QString stationName() const;
    void setStationName(const QString& name);

Q_SIGNALS:
    void configChanged();
    void statesChanged();
    /// exportError, exportWriteError or lastExportWrite changed.
    void exportChanged();
    void stationNameChanged();

private:
    QString metadataText(const NowPlayingInfo& info, const AudioServer& server) const;
    void nowPlayingChanged();
    void reconfigureExport();
    void setState(const QUuid& id, const LinkState& state);
    void retire(IcecastClient* client);
    const AudioServer* server(const QUuid& id) const;

    StationFeed& m_feed;
    NowPlayingCenter& m_center;
    StreamingConfig m_config;
    std::map<QUuid, LinkState> m_states;
    std::map<QUuid, IcecastClient*> m_clients; // children of the hub
    MetadataExporter m_exporter;
    std::optional<QString> m_exportError;
    std::optional<QString> m_exportWriteError;
    std::optional<Date> m_lastExportWrite;
    DelayedWrite m_save;
};

} // namespace quorvane
