/*
 * Records one take at a time to a file and decides, once it ends, whether the file is kept.
 * begin() opens the capture, then the input that feeds it; from then on the timer drives
 * onMeter(), which polls the capture for levels and write errors. Stopping, a write error and
 * destruction all go through end(), which destroys the capture, so callers that judge the file
 * copy its path first. The mark set in begin() and cleared in end() is what lets the constructor
 * find takes that never ended.
 */
#include "voice/MicRecorder.h"

#include "audio/device/AudioDevices.h"
#include "audio/device/PulseContext.h"
#include "audio/device/PulseInput.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "voice/InterruptedTakes.h"
#include "voice/TakeCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace quorvane {

MicRecorder::MicRecorder(SoundServer soundServer, QObject* parent)
    : QObject(parent), m_soundServer(std::move(soundServer)),
      m_status(QStringLiteral("Press Monitor to check the microphone."))
{
    lookUpInput();
    // Integer division: 1000 / 12 gives 83 ms.
    m_timer.setInterval(1000 / kMeterHz);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &MicRecorder::onMeter);
    recoverInterruptedTakes();
}

// Sets m_status directly because it runs in the constructor, before anything can be connected to
// changed(). The first take that plays fills m_finished; later ones stay on disk.
void MicRecorder::recoverInterruptedTakes()
{
    for (const QString& take : InterruptedTakes::find(folder())) {
        const QString name = QFileInfo(take).fileName();
        if (holdsAudio(take)) {
            if (!m_finished)
                m_finished = take;
            m_status =
                QStringLiteral("The take \u201c%1\u201d was cut short when the program last stopped; what "
                               "was recorded until then is kept. Preview it, then save.")
                    .arg(name);
        } else {
            QFile::remove(take);
            m_status =
                QStringLiteral("The take \u201c%1\u201d was cut short when the program last stopped and "
                               "held nothing that plays; it was removed.")
                    .arg(name);
        }
        // Unmarked whether kept or removed, so the next start does not report it again.
        InterruptedTakes::unmark(take);
    }
}

bool MicRecorder::holdsAudio(const QString& take)
{
    const QFileInfo file(take);
    // The cheap tests come first: a file of exactly 2000 bytes is turned down without being probed
    // for playback.
    return file.exists() && file.size() > kSmallestTake && InterruptedTakes::playable(take);
}

// Call it after end(), when the capture has let go of the file, since the file may be deleted
// here. m_finished is set before setStatus() so that listeners to changed() see both together.
bool MicRecorder::keepWhatPlays(const QString& take, const QString& why)
{
    if (holdsAudio(take)) {
        m_finished = take;
        setStatus(QStringLiteral("Recording error: ") + why +
                  QStringLiteral(" What was recorded until then is kept. Preview it, then save."));
        return true;
    }
    QFile::remove(take);
    setStatus(QStringLiteral("Recording error: ") + why +
              QStringLiteral(" Nothing that plays was recorded, so the file was removed."));
    return false;
}

MicRecorder::~MicRecorder()
{
    // A take still running when the station closes is finished, not left half-written.
    if (m_mode == Mode::recording)
        end();
}

QString MicRecorder::folder()
{
    return AppPaths::recordingsFolder();
}

float MicRecorder::meterValue(float dB)
{
    // Linear over 60 dB: -30 dB gives 0.5, and +6 dB gives 1.1, cut to 1. NaN needs its own test
    // because it compares false with everything and would slip through the clamp.
    const float v = (dB + 60) / 60;
    return std::isnan(v) || v < 0 ? 0.0f : std::min(v, 1.0f);
}

void MicRecorder::setFinished(std::optional<QString> take)
{
    m_finished = std::move(take);
    Q_EMIT changed();
}

void MicRecorder::setStatus(const QString& text)
{
    m_status = text;
    Q_EMIT changed();
}

void MicRecorder::lookUpInput()
{
    const auto device = audio::AudioDevices::defaultInputDevice();
    const auto name = device ? audio::AudioDevices::deviceName(*device) : std::nullopt;
    m_inputName = name && !name->empty() ? QString::fromStdString(*name) : QStringLiteral("No input device");
}

audio::PulseContext& MicRecorder::context()
{
    // Filling m_soundServer makes this branch run once. The lambda's raw pointer stays good
    // because m_ownContext is not replaced afterwards, and being declared before m_input it is
    // destroyed after it.
    if (!m_soundServer) {
        m_ownContext = std::make_unique<audio::PulseContext>();
        audio::PulseContext* own = m_ownContext.get();
        m_soundServer = [own]() -> audio::PulseContext& { return *own; };
    }
    audio::PulseContext& server = m_soundServer();
    if (!server.isConnected())
        server.reconnect();
    return server;
}

QString MicRecorder::nextTakePath() const
{
    const QDir dir(folder());
    const QString stem = QStringLiteral("Recording ") + toDateTime(now()).toString("yyyy-MM-dd HH-mm-ss");
    // Two takes begun within one second would share a name; the later one must neither
    // replace nor delete the earlier.
    QString path = dir.filePath(stem + ".m4a");
    // The first clash gets " 2" before the extension, the next " 3".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(stem + ' ' + QString::number(n) + ".m4a");
    return path;
}

void MicRecorder::startRecording()
{
    // Microphone access is the user's sound settings' business on this system: nothing to ask.
    if (m_mode != Mode::idle)
        return;
    begin();
}

void MicRecorder::begin()
{
    lookUpInput();
    // The same floor onMeter() gives a zero peak, so it rises only once a louder sample arrives.
    m_loudestDB = -160;
    m_silenceWarned = false;

    std::string error;
    auto capture = TakeCapture::create(nextTakePath(), kRate, &error);
    if (!capture) {
        setStatus(QStringLiteral("Couldn't start recording: ") + QString::fromStdString(error));
        return;
    }
    auto input = std::make_unique<audio::PulseInput>(context(), std::string(), kRate, 1);
    // The handler borrows the capture without owning it, which is why end() must stop and destroy
    // the input before the capture.
    TakeCapture* sink = capture.get();
    input->setBlockHandler([sink](float* samples, int64_t frames) { sink->onBlock(samples, frames); });
    if (!input->start(&error)) {
        const QString path = capture->path();
        capture.reset();
        QFile::remove(path);
        setStatus(
            QStringLiteral("The microphone refused to start. Check it is selected in the sound settings."));
        return;
    }
    // Found at the next start should the program never end this take.
    InterruptedTakes::mark(capture->path());
    // Ownership moves to the members only once the input runs, so the early returns above leave
    // the recorder idle. Moving the pointer does not move the object, so sink stays valid.
    m_capture = std::move(capture);
    m_input = std::move(input);
    m_mode = Mode::recording;
    m_startedAt = now();
    m_seconds = 0;
    m_level = 0;
    m_peakHold = 0;
    m_status = QStringLiteral("Recording from ") + m_inputName + QStringLiteral(" — speak now.");
    m_timer.start();
    Q_EMIT changed();
}

void MicRecorder::onMeter()
{
    if (m_mode != Mode::recording || !m_capture)
        return;
    if (const std::optional<std::string> writeError = m_capture->writeError()) {
        // At once: a take that goes on with a moving meter while nothing reaches the disk
        // would be lost whole at Stop.
        const QString path = m_capture->path();
        // Its own failure text is ignored here; the write error already read explains more.
        end();
        keepWhatPlays(path, QString::fromStdString(*writeError));
        return;
    }
    const TakeCapture::Interval interval = m_capture->takeInterval();
    // A mean square is a power, hence 10 times the logarithm, while a peak is an amplitude, hence
    // 20: a mean square of 0.01 and a peak of 0.1 both read -20 dB. Zero is caught first because
    // its logarithm is minus infinity.
    const float averageDB = interval.meanSquare > 0 ? float(10 * std::log10(interval.meanSquare)) : -160.0f;
    const float peakDB = interval.peak > 0 ? std::max(-160.0f, 20 * std::log10(interval.peak)) : -160.0f;
    m_level = meterValue(averageDB);
    m_peakHold = std::max(m_peakHold, meterValue(peakDB));
    m_loudestDB = std::max(m_loudestDB, peakDB);
    m_seconds = m_startedAt ? now() - *m_startedAt : 0;
    // Even one 16-bit step, about -90 dB, counts as signal, so a quiet room does not trigger this.
    if (!m_silenceWarned && m_seconds > 2 && m_loudestDB <= -159) {
        m_silenceWarned = true;
        m_status = QStringLiteral("Pure silence from ") + m_inputName +
                   QStringLiteral(" — check that the input isn't muted in the sound settings.");
    }
    Q_EMIT changed();
}

std::optional<QString> MicRecorder::end()
{
    m_timer.stop();
    if (m_input)
        m_input->stop();
    m_input.reset();
    std::optional<QString> failure;
    if (m_capture) {
        std::string error;
        if (!m_capture->finish(&error))
            failure = error.empty() ? QStringLiteral("The recording failed to finish cleanly.")
                                    : QString::fromStdString(error);
        // Unmarked even when finish() failed, as stopRecording() and onMeter() judge the file
        // themselves.
        InterruptedTakes::unmark(m_capture->path());
        m_capture.reset();
    }
    m_mode = Mode::idle;
    m_level = 0;
    m_startedAt.reset();
    Q_EMIT changed();
    return failure;
}

std::optional<QString> MicRecorder::stopRecording()
{
    if (m_mode != Mode::recording)
        return std::nullopt;
    const QString path = m_capture ? m_capture->path() : QString();
    const float peakHold = m_peakHold;
    // Brings the length up to date since the last meter tick; it must precede end(), which clears
    // m_startedAt.
    if (m_startedAt)
        m_seconds = now() - *m_startedAt;
    if (const std::optional<QString> failure = end()) {
        if (!path.isEmpty() && keepWhatPlays(path, *failure))
            return path;
        return std::nullopt;
    }

    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists()) {
        setStatus(QStringLiteral("Nothing was saved — the recorder produced no file."));
        return std::nullopt;
    }
    if (file.size() > kSmallestTake) {
        m_finished = path;
        // 0.01 on the meter scale is a peak of -59.4 dBFS.
        if (peakHold < 0.01f)
            setStatus(QStringLiteral(
                "Saved, but it looks silent — check the meter with Monitor before the next take."));
        else
            setStatus(QString::asprintf("Recorded %.0f s. Preview it, then save.", m_seconds));
        return path;
    }
    QFile::remove(path);
    setStatus(
        QStringLiteral("Nothing was recorded. The microphone produced no sound — press Monitor and check "
                       "the meter moves when you speak."));
    return std::nullopt;
}

void MicRecorder::discard()
{
    if (m_finished) {
        // Only our own takes are ever deleted, whatever the screens set.
        const QString root = QFileInfo(folder()).canonicalFilePath();
        const QString dir = QFileInfo(QFileInfo(*m_finished).absolutePath()).canonicalFilePath();
        if (!root.isEmpty() && dir == root)
            QFile::remove(*m_finished);
    }
    m_finished.reset();
    setStatus(QStringLiteral("Discarded."));
}

} // namespace quorvane
