/*
 * Builds the path of a result file and writes planar float audio to it through an AudioFileWriter.
 * The constructor creates the writer, write() appends blocks in the order they come and finish()
 * completes the file. m_finished is set only when that last step succeeds, and the destructor
 * removes the file unless it is set.
 */
#include "carts/TrimOutput.h"

#include "audio/file/AudioFileWriter.h"
#include "audio/file/FXError.h"
#include "core/AppPaths.h"
#include "core/Clock.h"

#include <QFile>

#include <cmath>

namespace quorvane {

namespace {
// What the file systems here allow for one name.
constexpr qsizetype kMaxNameBytes = 255;

QString cleanStem(const QString& stem)
{
    QString out;
    out.reserve(stem.size());
    for (const QChar ch : stem) {
        if (ch == u'/')
            out += u'-';
        else if (ch.category() != QChar::Other_Control)
            out += ch;
    }
    return out.trimmed();
}
} // namespace

QString TrimOutput::pathFor(const QString& prefix, const QString& stem, const QString& suffix,
                            const QString& fallback)
{
    QString clean = cleanStem(stem);
    if (clean.isEmpty())
        clean = fallback;
    QByteArray name = clean.toUtf8();
    // The limit counts UTF-8 bytes, not characters: a 10-byte prefix and a 15-byte suffix leave
    // 230 bytes for the stem.
    const qsizetype room = kMaxNameBytes - prefix.toUtf8().size() - suffix.toUtf8().size();
    if (name.size() > room) {
        // name[cut] is the first byte to be dropped. With "aé" and room for 2, it is the second
        // byte of "é", so the cut moves back to 1 and "a" remains.
        qsizetype cut = std::max<qsizetype>(room, 0);
        // Step back over continuation bytes so no character is split.
        while (cut > 0 && (uchar(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    return AppPaths::recordingsFolder() + "/" + prefix + QString::fromUtf8(name) + suffix;
}

QString TrimOutput::timeSuffix()
{
    return " " + QString::number(qint64(std::floor(now()))) + ".caf";
}

TrimOutput::TrimOutput(const QString& path, int rate, int channels) : m_path(path)
{
    std::string error;
    m_writer = audio::AudioFileWriter::create(path.toStdString(), audio::AudioFileWriter::Format::CafFloat,
                                              rate, channels, 0, &error);
    if (!m_writer)
        throw audio::FileError(error);
    m_pointers.resize(size_t(channels));
}

TrimOutput::~TrimOutput()
{
    if (!m_finished) {
        // The writer is destroyed first, so it no longer holds the file when the path is removed.
        m_writer.reset();
        QFile::remove(m_path);
    }
}

void TrimOutput::write(const std::vector<std::vector<float>>& channels, int64_t from, int64_t frames)
{
    if (frames <= 0)
        return;
    // Each pointer is moved to the first wanted frame, so no samples are copied here. Every
    // channel list must reach at least from + frames samples.
    for (size_t c = 0; c < m_pointers.size(); ++c)
        m_pointers[c] = channels[c].data() + from;
    std::string error;
    if (!m_writer->write(m_pointers.data(), frames, &error))
        throw audio::FileError(error);
}

void TrimOutput::finish()
{
    std::string error;
    if (!m_writer->finish(&error))
        throw audio::FileError(error);
    m_finished = true;
}

} // namespace quorvane
