/*
 * Makes the spoken station IDs by running a speech command for each fixed text and mixing the
 * result with the demo's intro, bed and outro. Raw speech is written to a temporary folder, and
 * only finished files reach the demo copy. Each step has a fallback: a second voice when the first
 * fails, and the plain speech when the mix fails. The calls block and report failure by their
 * return values, so a caller may get fewer files than there are texts, or none.
 */
#include "starter/DemoStationIDs.h"

#include "core/Brand.h"
#include "voice/StationIDProducer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace quorvane::DemoStationIDs {

namespace {

// The voice asked for first; the command's default voice follows when it is missing.
const QString kPreferredVoice = QStringLiteral("en-us+f3");

// The name is the file name without its last suffix: "Sweeper - Rise.m4a" becomes "Sweeper -
// Rise". The file isn't opened or checked here.
ProductionElement element(const QString& path)
{
    ProductionElement e;
    e.path = path;
    e.name = QFileInfo(path).completeBaseName();
    e.cueIn = 0;
    e.cueOut = -1;
    return e;
}

QString idName(int n, const char* extension)
{
    return QStringLiteral("Demo Radio ID %1.%2").arg(n).arg(QLatin1String(extension));
}

// Puts `from` in the place of `to`, replacing what was there.
bool replaceWith(const QString& from, const QString& to, bool keepSource)
{
    // QFile's copy and rename both refuse to overwrite, so an existing target has to go first.
    QFile::remove(to);
    return keepSource ? QFile::copy(from, to) : QFile::rename(from, to);
}

} // namespace

QStringList texts()
{
    return {
        QStringLiteral("You're listening to Demo Radio. Music, all day and all night."),
        QStringLiteral("This is Demo Radio, powered by ") + Brand::displayName() + QStringLiteral("."),
        QStringLiteral("Demo Radio. Stay with us, there's more music on the way."),
    };
}

bool speak(const QString& text, const QString& output, const std::optional<QString>& voice,
           const Speech& speech)
{
    // Both voice attempts write to the same path; a file left by the first must not pass the size
    // check of the second.
    QFile::remove(output);
    QStringList arguments;
    if (voice)
        arguments << QStringLiteral("-v") << *voice;
    // The text goes in on standard input, so nothing in it is read as an option.
    arguments << QStringLiteral("--stdin") << QStringLiteral("-w") << output;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(speech.program, arguments);
    if (!process.waitForStarted())
        return false;
    process.write(text.toUtf8());
    // Ends the command's input; without it the command would go on waiting for more text until the
    // limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(int(speech.limit.count()))) {
        process.kill();
        // Waits for the killed process to end, so the QProcess isn't destroyed while it still
        // runs.
        process.waitForFinished();
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    const QFileInfo written(output);
    // A file of exactly 4096 bytes still counts as failed.
    return written.exists() && written.size() > 4096;
}

QStringList makeStationIDs(const QString& demoFolder, const Speech& speech)
{
    const QString outputFolder = QDir(demoFolder).filePath(QStringLiteral("Station IDs"));
    QDir().mkpath(outputFolder);
    QTemporaryDir work; // owner only; removed with everything in it at the end
    QStringList made;
    if (!work.isValid())
        return made;
    const StationIDProduction production = demoProduction(demoFolder);
    const QStringList lines = texts();
    // Numbers follow the text and not the success: if the second text fails, the files are 1 and
    // 3. At the default limit, hung commands can hold this loop for 3 texts * 2 attempts * 30 s =
    // 180 s.
    for (int n = 1; n <= lines.size(); ++n) {
        const QString raw = work.filePath(idName(n, "wav"));
        const bool spoken = speak(lines[n - 1], raw, kPreferredVoice, speech) ||
                            speak(lines[n - 1], raw, std::nullopt, speech);
        if (!spoken)
            continue;
        // Stays empty when the production throws, which leads to the fallback below.
        QString produced;
        try {
            produced = StationIDProducer::produce(raw, production);
        } catch (const std::exception&) {
            // A demo element missing from the copy: the raw speech stands in.
        }
        const QString finished = QDir(outputFolder).filePath(idName(n, "m4a"));
        if (!produced.isEmpty() && replaceWith(produced, finished, false)) {
            made << finished;
            continue;
        }
        const QString fallback = QDir(outputFolder).filePath(idName(n, "wav"));
        // Copied and not moved; the raw file goes with the temporary folder.
        if (replaceWith(raw, fallback, true))
            made << fallback;
    }
    return made;
}

// Used both to dress the spoken IDs and as the production that an install stores, so a change here
// alters both. The three paths must match the files in the demo audio.
StationIDProduction demoProduction(const QString& demoFolder)
{
    const QDir d(demoFolder);
    StationIDProduction p;
    p.enabled = true;
    p.intro = element(d.filePath(QStringLiteral("Sweepers/Sweeper - Rise.m4a")));
    p.bed = element(d.filePath(QStringLiteral("Beds/Station ID Bed.m4a")));
    p.outro = element(d.filePath(QStringLiteral("Jingles/Jingle - Bright.m4a")));
    p.bedUnderVoiceDB = -16;
    p.bedAloneDB = -5;
    p.bedLeadIn = 1.2;
    p.bedTail = 1.8;
    p.introOverlap = 0.3;
    p.outroOverlap = 0.6;
    return p;
}

} // namespace quorvane::DemoStationIDs
