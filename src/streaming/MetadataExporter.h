#pragma once

#include "playout/NowPlayingCenter.h"
#include "streaming/StaticServer.h"
#include "streaming/StreamingModels.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace quorvane {

/// Writes what is on air into the export folder for graphics, web pages and other software:
/// "nowplaying.txt", "history.txt", "nowplaying.json" and "index.html", each replaced
/// atomically, and owns the read-only HTTP server that offers the folder. Main thread.
class MetadataExporter {
public:
    MetadataExporter();

    /// Writes the export files; the error text, or nothing on success and when the export
    /// is off or has no folder.
    std::optional<QString> write(const NowPlayingInfo& current, const std::vector<NowPlayingInfo>& history,
                                 const ExportSettings& settings, const QSet<QString>& announced,
                                 const QString& fallback, const QString& stationName);

    /// Fills the placeholders %title%, %artist%, %type%, %category%, %duration%, %next%,
    /// %nextartist%, %station% and %time%, then trims.
    static QString apply(const QString& templateText, const NowPlayingInfo& info, const QString& station);
    /// "Now Playing" in the application's folder; reading it creates nothing.
    static QString defaultFolder();

    /// Starts, moves or stops the HTTP server for these settings, keeping a listener that
    /// already serves this port and folder; the outcome is in serverError().
    void configureServer(const ExportSettings& settings);

    const std::optional<QString>& serverError() const { return m_serverError; }
    const std::optional<QString>& writeError() const { return m_writeError; }
    std::optional<Date> lastWriteAt() const { return m_lastWriteAt; }
    StaticServer& server() { return m_server; }

private:
    StaticServer m_server;
    /// The folder the listener was last started for.
    QString m_serverFolder;
    std::optional<QString> m_serverError;
    std::optional<QString> m_writeError;
    std::optional<Date> m_lastWriteAt;
};

} // namespace quorvane
