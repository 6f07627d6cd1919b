#include "scheduling/ScheduleFileReader.h"

#include "library/BackgroundWork.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::ScheduleFileReader {

std::optional<QString> readText(const QString& path, qint64 limit)
{
    // Opened without waiting, then looked at through the open handle: a FIFO would block the
    // open until a writer came, and a check on the name alone could be raced by a swap.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // Reading one byte past the limit tells a file that is too large, whatever its size says.
    const QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit || file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

void read(const QString& path, std::vector<HourClock> clocks, QObject* receiver,
          std::function<void(std::optional<ScheduleTextFormat::ParseResult>)> done)
{
    const QPointer<QObject> target(receiver);
    BackgroundWork::run([path, clocks = std::move(clocks), target, done = std::move(done)] {
        std::optional<ScheduleTextFormat::ParseResult> parsed;
        if (const std::optional<QString> text = readText(path))
            parsed = ScheduleTextFormat::parse(*text, clocks);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, done, parsed = std::move(parsed)] {
                if (target)
                    done(parsed);
            },
            Qt::QueuedConnection);
    });
}

} // namespace quorvane::ScheduleFileReader
