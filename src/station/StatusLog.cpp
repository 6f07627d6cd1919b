/*
 * Turns status signals from the engine, the watched folders and the streaming hub into log lines.
 * Each handler reads the current text and passes it to write(), which compares it with the last
 * text kept in m_last for that source. The constructor connects first and then runs each handler
 * once, so both later changes and texts already set go through the same filter.
 */
#include "station/StatusLog.h"

#include "core/StatusLine.h"
#include "library/WatchedFolderStore.h"
#include "playout/PlayoutEngine.h"
#include "streaming/StreamingHub.h"

namespace quorvane {

StatusLog::StatusLog(PlayoutEngine& engine, WatchedFolderStore& watchedFolders, StreamingHub& streaming,
                     QObject* parent)
    : QObject(parent), m_streaming(streaming)
{
    const auto writeEngine = [this, &engine] { write(QStringLiteral("engine"), engine.status()); };
    const auto writeFolders = [this, &watchedFolders] {
        write(QStringLiteral("watched folders"), watchedFolders.status());
    };
    connect(&engine, &PlayoutEngine::statusChanged, this, writeEngine);
    connect(&watchedFolders, &WatchedFolderStore::statusChanged, this, writeFolders);
    connect(&streaming, &StreamingHub::statesChanged, this, &StatusLog::writeStreaming);
    connect(&streaming, &StreamingHub::exportChanged, this, &StatusLog::writeStreaming);
    // What was said while the station was being built.
    writeEngine();
    writeFolders();
    writeStreaming();
}

void StatusLog::write(const QString& source, const QString& text)
{
    auto it = m_last.find(source);
    if (it == m_last.end()) {
        // A source that has said nothing yet has nothing to take back.
        if (text.isEmpty())
            return;
        it = m_last.emplace(source, QString()).first;
    }
    if (it->second == text)
        return;
    it->second = text;
    // An emptied text is written as "(clear)", so the log shows that a condition ended: "x", "x",
    // "" gives two lines, "x" and "(clear)".
    writeStatusLine(source, text.isEmpty() ? QStringLiteral("(clear)") : text);
}

void StatusLog::writeStreaming()
{
    // One signal covers all servers, so every state is offered again and write() drops the
    // unchanged ones.
    for (const auto& [id, state] : m_streaming.states()) {
        QString name = id.toString(QUuid::WithoutBraces);
        for (const AudioServer& server : m_streaming.config().servers)
            if (server.id == id)
                name = server.name;
        write(QStringLiteral("stream ") + name, state.label());
    }
    // The write error is reported only while exportError() has no text.
    QString exportText = m_streaming.exportError().value_or(QString());
    if (exportText.isEmpty())
        exportText = m_streaming.exportWriteError().value_or(QString());
    write(QStringLiteral("metadata export"), exportText);
}

} // namespace quorvane
