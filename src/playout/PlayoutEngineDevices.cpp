// The station output device: choosing it, routing the air to another one, and recovering
// when the output stops under the engine.

#include "playout/PlayoutEngine.h"

#include "playout/Deck.h"
#include "playout/MicPath.h"
#include "core/StationDefaults.h"
#include "audio/device/AudioDevices.h"
#include "audio/graph/PlayerNode.h"

#include <QScopeGuard>

#include <algorithm>

namespace quorvane {

std::optional<Track> PlayoutEngine::snapshotForRestart(bool useShownElapsed) const
{
    const Deck& deck = m_decks.onAirDeck();
    if (!deck.isPlaying || !deck.track())
        return std::nullopt;
    double p = deck.position();
    if (useShownElapsed)
        p = std::max(p, deck.startOffset() + m_deckStates[size_t(m_decks.onAir())]->elapsed());
    Track copy = *deck.track();
    // A song with under a second left comes back a second before its end.
    copy.cueIn = std::min(std::max(0.0, p), std::max(0.0, deck.endTime() - 1));
    return copy;
}

void PlayoutEngine::stopAllDecks()
{
    m_ramps.dropDeckRamps();
    m_decks.stopAll();
}

bool PlayoutEngine::restartOutput(QString* error)
{
    return m_output->restart(hasPcmSubscribers(), error);
}

bool PlayoutEngine::resumeAfterRestart(const Track& snapshot, bool wasPaused)
{
    if (!startTrack(snapshot, Transition::cut()))
        return false;
    if (wasPaused) {
        // The music was paused under a pausing cart: it comes back paused on its new deck,
        // for resumeProgram() to bring back when the cart ends.
        m_decks.pauseOnAir();
    }
    return true;
}

void PlayoutEngine::setOutputDevice(const QString& device, bool remember)
{
    const auto announce = qScopeGuard([this] {
        followOutputNote();
        Q_EMIT outputRestarted();
    });
    const std::optional<Track> snapshot = snapshotForRestart(false);
    const bool wasPaused = snapshot && m_decks.onAirPaused();
    stopAllDecks();
    m_decks.forgetPaused();
    m_output->close();

    QString refused;
    if (!device.isEmpty()) {
        QString why;
        int code = 0;
        if (!m_output->switchTo(device, &why, &code)) {
            refused = QStringLiteral("The audio system refused that output device (error %1).").arg(code);
            setStatus(refused);
        } else if (remember) {
            settings::stationOutputUID.write(device);
        }
        if (remember && m_output->outputDevice() != device) {
            m_output->setOutputDevice(device);
            Q_EMIT outputDeviceChanged();
        }
    }
    m_micPath->reconnect();

    QString error;
    if (!isRunning() && !restartOutput(&error)) {
        setStatus("Couldn't start audio on that device: " + error);
        setPlaying(false);
        return;
    }
    if (snapshot)
        resumeAfterRestart(*snapshot, wasPaused);
    else
        setPlaying(false);
    // The resumed song's start clears the status line; the operator must still learn that
    // the chosen device was refused.
    if (!refused.isEmpty() && (m_status.isEmpty() || m_status == m_outputNote))
        setStatus(refused);
}

std::vector<PlayoutEngine::OutputDeviceChoice> PlayoutEngine::outputDevices() const
{
    std::vector<OutputDeviceChoice> choices;
    for (const audio::AudioDevices::Info& device : audio::AudioDevices::outputDevices())
        choices.push_back({QString::fromStdString(device.name), QString::fromStdString(device.uid)});
    return choices;
}

QString PlayoutEngine::defaultOutputDevice() const
{
    const std::optional<uint32_t> id = audio::AudioDevices::defaultOutputDevice();
    const std::optional<std::string> uid = id ? audio::AudioDevices::uid(*id) : std::nullopt;
    return uid ? QString::fromStdString(*uid) : QString();
}

void PlayoutEngine::routeAir(const QString& device)
{
    // Only a real change interrupts the song.
    if (isRunning() && device == m_output->airDevice())
        return;
    setOutputDevice(device, false);
}

void PlayoutEngine::handleConfigurationChange()
{
    const auto announce = qScopeGuard([this] {
        followOutputNote();
        Q_EMIT outputRestarted();
    });
    QString error;
    if (!m_decks.anyPlaying()) {
        stopAllDecks();
        setStatus(QStringLiteral("Audio device changed."));
        if (hasPcmSubscribers())
            restartOutput(&error);
        else
            m_output->stop();
        return;
    }
    const std::optional<Track> snapshot = snapshotForRestart(true);
    const bool wasPaused = snapshot && m_decks.onAirPaused();
    stopAllDecks();
    m_decks.forgetPaused();
    if (!restartOutput(&error)) {
        setStatus("Audio device changed and the output couldn't restart: " + error);
        setPlaying(false);
        return;
    }
    if (!snapshot)
        return;
    if (resumeAfterRestart(*snapshot, wasPaused))
        setStatus(QStringLiteral("Audio device changed — playback continued."));
}

} // namespace quorvane
