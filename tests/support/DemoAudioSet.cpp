#include "support/DemoAudioSet.h"

#include "audio/file/AudioFiles.h"
#include "support/TestSignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvane::test {

namespace {
constexpr int kRate = 44100;
}

void writeTone(const QString& path, double seconds, double frequency)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const Samples tone = signals::sine(frequency, seconds, kRate, -6);
    if (path.endsWith(QLatin1String(".m4a")))
        audio::AudioFiles::writeAAC({tone, tone}, kRate, QFile::encodeName(path).toStdString());
    else
        writeWav(path, {tone, tone}, kRate);
}

QString makeDemoAudio(const QString& root, int jingles, int sweepers)
{
    writeTone(root + "/Music/Demo Song 1.m4a", 2, 330);
    writeTone(root + "/Music/Demo Song 2.m4a", 2, 392);
    writeTone(root + "/Jingles/Jingle - Bright.m4a", 1, 660);
    for (int i = 2; i <= jingles; ++i)
        writeTone(root + QString("/Jingles/Jingle - %1.m4a").arg(i), 1, 600 + i);
    writeTone(root + "/Sweepers/Sweeper - Rise.m4a", 1, 880);
    for (int i = 2; i <= sweepers; ++i)
        writeTone(root + QString("/Sweepers/Sweeper - %1.m4a").arg(i), 1, 800 + i);
    writeTone(root + "/Beds/Station ID Bed.m4a", 3, 220);
    return root;
}

} // namespace quorvane::test
