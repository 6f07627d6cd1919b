#pragma once

#include <QObject>
#include <QString>

#include <map>

namespace quorvane {

class PlayoutEngine;
class StreamingHub;
class WatchedFolderStore;

/// Writes the status texts the stores publish to standard error, one line per change with
/// the local time and its source (see writeStatusLine): the engine (which speaks for the
/// sound server too), the watched folders, each stream server's link and the metadata
/// export. What a screen would show can so be followed from a terminal or a service log,
/// also before any screen exists. A text equal to the last one of its source is not written
/// again. The texts hold no secret: a link's state names the server's answer, never the
/// password sent. Main thread.
class StatusLog : public QObject {
    Q_OBJECT
public:
    StatusLog(PlayoutEngine& engine, WatchedFolderStore& watchedFolders, StreamingHub& streaming,
              QObject* parent = nullptr);

private:
    void write(const QString& source, const QString& text);
    void writeStreaming();

    StreamingHub& m_streaming;
    std::map<QString, QString> m_last;
};

} // namespace quorvane
