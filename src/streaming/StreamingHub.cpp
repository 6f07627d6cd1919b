/*
 * Ties settings, source clients and now-playing titles together. Edits pass through setConfig,
 * which stores them, schedules the save, signals, and reconfigures the exporter when the export
 * settings differ. connect enters a client in m_clients, and disconnect or a failure takes it out,
 * while its last state stays in m_states. metadataText picks each title, sent on a now-playing
 * change and again when a link goes live. A client's reports count only while m_clients holds that
 * client, so the map is changed before start() and before retire().
 */
#include "streaming/StreamingHub.h"

#include "streaming/IcecastClient.h"
#include "core/JSONStore.h"
#include "core/Keychain.h"
#include "core/StationDefaults.h"
#include "playout/NowPlayingCenter.h"

#include <QTimer>

namespace quorvane {

StreamingHub::StreamingHub(StationFeed& feed, NowPlayingCenter& center, QObject* parent)
    : QObject(parent), m_feed(feed), m_center(center),
      m_save(kSaveDelayMs, [this] { JSONStore::save(StreamingJSON::encode(m_config), "streaming"); })
{
    const auto decode = [](const QJsonValue& stored) -> std::optional<StreamingConfig> {
        if (!stored.isObject())
            return std::nullopt;
        return StreamingJSON::decodeConfig(stored.toObject());
    };
    // A stored value that is not an object or fails decodeConfig leaves the defaults in place.
    // Assigning directly, not through setConfig, avoids saving back what was just read.
    if (auto decoded = JSONStore::loadDecoded("streaming", decode))
        m_config = std::move(*decoded);
    QObject::connect(&m_center, &NowPlayingCenter::currentChanged, this, &StreamingHub::nowPlayingChanged,
                     Qt::QueuedConnection);
    // The value current now arrives on a later turn, like every change after it.
    QTimer::singleShot(0, this, &StreamingHub::nowPlayingChanged);
    reconfigureExport();
    for (const AudioServer& s : std::vector<AudioServer>(m_config.servers))
        if (s.autoConnect)
            connect(s.id);
}

StreamingHub::~StreamingHub()
{
    // Saving reads m_config, so it must happen while the members still exist. The clients are only
    // stopped here; QObject deletes them as children.
    flush();
    for (auto& [id, client] : m_clients)
        client->stop();
}

// The pointer leads into m_config.servers and goes stale once setConfig replaces the list: use it
// at once or copy the server, as connect does.
const AudioServer* StreamingHub::server(const QUuid& id) const
{
    for (const AudioServer& s : m_config.servers)
        if (s.id == id)
            return &s;
    return nullptr;
}

void StreamingHub::setConfig(const StreamingConfig& config)
{
    if (config == m_config)
        return;
    // Needed for the export comparison after m_config is overwritten. Running clients keep the
    // server settings they were created with until the next connect.
    const StreamingConfig old = m_config;
    m_config = config;
    m_save.schedule();
    Q_EMIT configChanged();
    if (!(old.exportSettings == m_config.exportSettings))
        reconfigureExport();
}

void StreamingHub::flush()
{
    m_save.flush();
}

void StreamingHub::setState(const QUuid& id, const LinkState& state)
{
    m_states[id] = state;
    Q_EMIT statesChanged();
}

// Callers erase the client from m_clients first, so no lookup can reach an object due for
// deletion. deleteLater is needed because this may run inside the client's own stateChanged
// signal.
void StreamingHub::retire(IcecastClient* client)
{
    // The client closes its connection at once; the object goes once its task has ended.
    client->stop();
    QObject::connect(client, &IcecastClient::finished, client, &QObject::deleteLater);
}

void StreamingHub::connect(const QUuid& id)
{
    if (m_clients.count(id))
        return;
    const AudioServer* found = server(id);
    if (!found)
        return;
    const AudioServer copy = *found;
    auto* client = new IcecastClient(copy, Keychain::get(passwordAccount(id)), m_feed, this);
    // Only the current client of a server may change its state: a stopped client's late
    // reports (often the refusal it gets while its successor holds the mount) are ignored.
    QObject::connect(client, &IcecastClient::stateChanged, this,
                     [this, id, copy, client](const LinkState& state) {
                         // Example: after disconnect and a new connect for one id, the map holds
                         // client B; a late failure from client A finds B and returns, leaving B's
                         // state untouched.
                         auto it = m_clients.find(id);
                         if (it == m_clients.end() || it->second != client)
                             return;
                         setState(id, state);
                         // Only a failed client is removed, which lets connect(id) start another;
                         // a retrying one stays in the map.
                         if (state.kind == LinkState::Kind::failed) {
                             m_clients.erase(it);
                             retire(client);
                         } else if (state.kind == LinkState::Kind::live) {
                             client->sendMetadata(metadataText(m_center.current(), copy));
                         }
                     });
    // Both come before start(), so a report made during it finds its client and is not overwritten
    // by "connecting".
    m_clients[id] = client;
    setState(id, LinkState::connecting());
    client->start();
}

void StreamingHub::disconnect(const QUuid& id)
{
    if (auto it = m_clients.find(id); it != m_clients.end()) {
        IcecastClient* client = it->second;
        m_clients.erase(it);
        retire(client);
    }
    setState(id, LinkState::idle());
}

QUuid StreamingHub::addServer()
{
    AudioServer s;
    s.stationName = m_config.servers.empty() ? QString() : m_config.servers.front().stationName;
    StreamingConfig next = m_config;
    next.servers.push_back(s);
    setConfig(next);
    return s.id;
}

void StreamingHub::removeServer(const QUuid& id)
{
    disconnect(id);
    if (server(id))
        Keychain::remove(passwordAccount(id));
    StreamingConfig next = m_config;
    std::erase_if(next.servers, [&](const AudioServer& s) { return s.id == id; });
    setConfig(next);
    // disconnect has just stored an idle entry for this id, so erasing must come after it.
    m_states.erase(id);
    Q_EMIT statesChanged();
}

// The configured text wins, then the server's station name, then its name: with the first two
// empty and a server named "Main", the result is "Main".
QString StreamingHub::fallbackText(const AudioServer* s) const
{
    if (!m_config.fallbackText.isEmpty())
        return m_config.fallbackText;
    if (!s)
        return {};
    return s->stationName.isEmpty() ? s->name : s->stationName;
}

// A cart is announced whatever its type; anything else needs a type listed in announcedTypes. An
// empty title gives the fallback in both cases.
QString StreamingHub::metadataText(const NowPlayingInfo& info, const AudioServer& s) const
{
    const bool announced =
        info.isCart || (info.type && m_config.announcedTypes.contains(rawValue(*info.type)));
    if (!info.title.isEmpty() && announced)
        return info.display();
    return fallbackText(&s);
}

void StreamingHub::nowPlayingChanged()
{
    const NowPlayingInfo& info = m_center.current();
    for (auto& [id, client] : m_clients)
        if (const AudioServer* s = server(id))
            client->sendMetadata(metadataText(info, *s));
    writeExport();
}

void StreamingHub::reconfigureExport()
{
    // The changed folder makes setConfig call this method again, so the outer call must return or
    // the server would be configured twice.
    if (m_config.exportSettings.enabled && m_config.exportSettings.folderPath.isEmpty()) {
        StreamingConfig next = m_config;
        next.exportSettings.folderPath = MetadataExporter::defaultFolder();
        setConfig(next); // comes back here with the folder filled in
        return;
    }
    m_exporter.configureServer(m_config.exportSettings);
    m_exportError = m_exporter.serverError();
    Q_EMIT exportChanged();
    writeExport();
}

QString StreamingHub::stationName() const
{
    return settings::stationName.read();
}

void StreamingHub::setStationName(const QString& name)
{
    if (name == stationName())
        return;
    settings::stationName.write(name);
    Q_EMIT stationNameChanged();
}

std::optional<QString> StreamingHub::writeExport()
{
    // The export belongs to no single server, so the first one in the list supplies the fallback
    // name.
    const AudioServer* first = m_config.servers.empty() ? nullptr : &m_config.servers.front();
    const QSet<QString> announced(m_config.announcedTypes.begin(), m_config.announcedTypes.end());
    const auto result = m_exporter.write(m_center.current(), m_center.history(), m_config.exportSettings,
                                         announced, m_config.fallbackText, fallbackText(first));
    m_exportWriteError = result;
    // A failed or disabled export keeps the time of the last successful write.
    if (!result && m_config.exportSettings.enabled)
        m_lastExportWrite = m_exporter.lastWriteAt();
    Q_EMIT exportChanged();
    return result;
}

} // namespace quorvane
