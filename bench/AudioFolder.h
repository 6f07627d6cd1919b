#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

#include <unistd.h>

namespace quorvane::bench {

/// A folder of `files` MP3 files for the import benchmarks: `toneSeconds` of tone between a
/// second of silence at each end (so the analysis finds real cue points), made as a handful
/// of recordings and hard-linked under their names, "Artist N/Track NNNN.mp3", in `folders`
/// folders below `root`. The recordings themselves lie beside `root`, not in it.
inline QString makeAudioFolder(const QString& root, int files, int toneSeconds, int folders = 10)
{
    constexpr int kDistinctRecordings = 8;
    QDir().mkpath(root);
    const QString recordingsFolder = root + "-recordings";
    QDir().mkpath(recordingsFolder);
    QStringList recordings;
    std::vector<std::unique_ptr<QProcess>> encoders;
    for (int i = 0; i < kDistinctRecordings; ++i) {
        const QString path = QString("%1/%2.mp3").arg(recordingsFolder).arg(i);
        recordings << path;
        auto p = std::make_unique<QProcess>();
        p->start("ffmpeg",
                 {"-v", "error", "-y", "-f", "lavfi", "-i",
                  QString("sine=f=%1:d=%2:sample_rate=44100").arg(220 + 55 * i).arg(toneSeconds), "-af",
                  "adelay=1000|1000,apad=pad_dur=1", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k", path});
        encoders.push_back(std::move(p));
    }
    for (auto& p : encoders)
        p->waitForFinished(-1);
    const int width = std::max(4, int(QString::number(files - 1).size()));
    for (int i = 0; i < files; ++i) {
        const QString folder = QString("%1/Artist %2").arg(root).arg(i % folders);
        QDir().mkpath(folder);
        const QByteArray from = QFile::encodeName(recordings[i % kDistinctRecordings]);
        const QByteArray to =
            QFile::encodeName(QString("%1/Track %2.mp3").arg(folder).arg(i, width, 10, QChar('0')));
        if (::link(from.constData(), to.constData()) != 0)
            QFile::copy(recordings[i % kDistinctRecordings], QFile::decodeName(to));
    }
    return root;
}

} // namespace quorvane::bench
