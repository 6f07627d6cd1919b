/*
 * Carries a take from the record key to its filing. record() clears the finisher and starts the
 * recorder; once a take is finished, withFinalFile() asks the finisher for the file and passes it
 * on. A filing callback then uses fileInLibrary() or loadOntoPad() and calls finish() on success,
 * while discard() ends the cycle without filing.
 */
#include "ui/screens/studio/TakeActions.h"

#include "carts/CartBank.h"
#include "carts/PreviewPlayer.h"
#include "library/LibraryStore.h"
#include "voice/LiveMic.h"
#include "voice/MicRecorder.h"
#include "voice/TakeFinisher.h"
#include "voice/VoiceFXStore.h"

#include <QLocale>

#include <memory>

namespace quorvane {

namespace {
// "  Ann\t" gives from 2 and to 5, so mid(2, 3) returns "Ann". Blanks alone move `from` to the
// end, and the second loop's bound then leaves an empty result.
QString trimmedBlanks(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}
} // namespace

void TakeActions::record(PreviewPlayer& preview, const QString& offAirMessage) const
{
    MicRecorder& recorder = m_stores.recorder;
    // The same key stops a take, so this comes first: past it the finisher is cleared for a new
    // one.
    if (recorder.mode() == MicRecorder::Mode::recording) {
        recorder.stopRecording();
        return;
    }
    if (m_stores.liveMic.onAir())
        m_stores.liveMic.goOffAir(offAirMessage);
    preview.stop();
    m_stores.takeFinisher.setCache(std::nullopt);
    m_stores.takeFinisher.setMessage(QString());
    recorder.startRecording();
}

bool TakeActions::withFinalFile(bool useFX, const std::optional<StationIDProduction>& production,
                                std::function<void(const QString&)> then) const
{
    MicRecorder& recorder = m_stores.recorder;
    // The callback compares this copy with the recorder's take later; it also holds a reference to
    // the recorder, which must outlive the request.
    const std::optional<QString> take = recorder.finished();
    if (!take)
        return false;
    m_stores.takeFinisher.finalFile(*take, useFX, m_stores.voiceFX.settings(), production,
                                    [&recorder, take, then = std::move(then)](const QString& file) {
                                        // A take discarded or replaced meanwhile is not filed.
                                        if (recorder.finished() == take)
                                            then(file);
                                    });
    return true;
}

void TakeActions::fileInLibrary(LibraryStore& library, const QString& file, const QString& title,
                                const QString& category, TrackType type,
                                std::function<void(const std::optional<Track>& track)> then)
{
    LibraryImporter& importer = library.importer();
    if (!importer.fileTake(file, title, category, type))
        return;
    // The slot needs its own connection to end it, but that handle exists only once connect() has
    // returned, so both share it through this pointer. takeFiled must arrive after fileTake() has
    // returned, as this listener is not connected before.
    auto answer = std::make_shared<QMetaObject::Connection>();
    *answer = QObject::connect(
        &importer, &LibraryImporter::takeFiled, &importer,
        [answer, file, then = std::move(then)](const QString& filed, const std::optional<Track>& track) {
            // The path picks out the answer to this take; disconnecting before the call makes
            // `then` run once.
            if (filed != file)
                return;
            QObject::disconnect(*answer);
            then(track);
        });
}

bool TakeActions::loadOntoPad(CartBank& bank, int slot, const QString& file, const QString& name)
{
    if (!bank.assign(slot, file))
        return false;
    bank.setName(slot, name);
    return true;
}

void TakeActions::finish(TakeFinisher& finisher, MicRecorder& recorder)
{
    finisher.setCache(std::nullopt);
    finisher.setMessage(QString());
    recorder.setFinished(std::nullopt);
}

void TakeActions::discard(PreviewPlayer& preview) const
{
    preview.stop();
    m_stores.takeFinisher.setCache(std::nullopt);
    m_stores.takeFinisher.setMessage(QString());
    m_stores.recorder.discard();
}

QString TakeActions::resolvedName(const QString& name, const QString& prefix, const QDateTime& at,
                                  bool withDate)
{
    const QString trimmed = trimmedBlanks(name);
    if (!trimmed.isEmpty())
        return trimmed;
    // With the prefix "Voice " and no date, a blank name at a moment whose short time reads 14:05
    // gives "Voice 14:05".
    const QLocale locale;
    const QString when = withDate ? locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                        locale.toString(at.time(), QLocale::ShortFormat)
                                  : locale.toString(at.time(), QLocale::ShortFormat);
    return prefix + when;
}

} // namespace quorvane
