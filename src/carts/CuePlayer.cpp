#include "carts/CuePlayer.h"

#include "audio/device/AudioDevices.h"
#include "audio/device/PulseContext.h"
#include "audio/device/PulseOutput.h"
#include "audio/device/SoundServer.h"
#include "audio/graph/Graph.h"
#include "audio/graph/PlayerNode.h"
#include "carts/PrivateOutput.h"
#include "playout/PlayoutEngine.h"
#include "voice/HeadphoneOut.h"
#include "voice/VoiceMonitor.h"

#include <limits>

namespace quorvane {

namespace {
constexpr int kEndCheckMs = 1000 / 30;
constexpr double kRate = 48000;
} // namespace

CuePlayer::CuePlayer(PlayoutEngine& playout, audio::SoundServer& sound, const HeadphoneOut* headphones,
                     const VoiceMonitor* monitor, QObject* parent)
    : QObject(parent), m_playout(playout), m_sound(sound), m_headphones(headphones), m_monitor(monitor)
{
    m_endCheck.setInterval(kEndCheckMs);
    connect(&m_endCheck, &QTimer::timeout, this, &CuePlayer::checkEnd);
}

CuePlayer::~CuePlayer()
{
    stop();
}

void CuePlayer::setStatus(const QString& text)
{
    m_status = text;
    Q_EMIT statusChanged();
}

std::optional<uint32_t> CuePlayer::cueDevice()
{
    namespace devices = audio::AudioDevices;
    // The sink the station plays to now; the server's default when it follows the default.
    const QString air = m_playout.airDevice();
    const std::optional<uint32_t> program =
        air.isEmpty() ? devices::defaultOutputDevice() : devices::outputDevice(air.toStdString());
    // Candidates in order of preference: the headphone part of a split output, the output the
    // voice monitor was pointed at (none when it follows the default), the default sink.
    const std::optional<uint32_t> phones =
        m_headphones && m_headphones->mode().kind == HeadphoneOut::Mode::split ? m_headphones->outputID()
                                                                               : std::nullopt;
    const std::optional<uint32_t> monitor = m_monitor ? m_monitor->outputID() : std::nullopt;
    const std::vector<std::optional<uint32_t>> candidates{phones, monitor, devices::defaultOutputDevice()};
    const std::vector<PrivateOutput::Device> sinks = PrivateOutput::serverDevices();
    const auto chosen = PrivateOutput::choose(candidates, program, sinks);
    if (!chosen)
        setStatus(PrivateOutput::refusalMessage(candidates, program, sinks));
    return chosen;
}

void CuePlayer::play(const QString& path)
{
    stop();
    const auto device = cueDevice();
    if (!device)
        return;
    const auto uid = audio::AudioDevices::uid(*device);
    auto graph = std::make_unique<audio::Graph>(kRate, 2);
    auto* player = graph->add<audio::PlayerNode>();
    graph->connect(player, graph->mainMixer());
    if (!player->load(path.toStdString())) {
        setStatus("Can't read that audio file.");
        return;
    }
    audio::PulseContext& server = m_sound.connection();
    std::string error;
    if (!uid || !server.isConnected()) {
        setStatus("Audition couldn't start: " +
                  (server.isConnected() ? QStringLiteral("the output device went away.") : server.status()));
        return;
    }
    // Pinned to the private sink: when it will not play, nothing plays, rather than private
    // audio reaching some other device.
    auto output =
        std::make_unique<audio::PulseOutput>(*graph, server, *uid, audio::StreamIdentity::audition());
    if (!player->schedule(0, std::numeric_limits<int64_t>::max(), &error)) {
        setStatus("Can't read that audio file.");
        return;
    }
    player->play();
    if (!output->start(&error)) {
        setStatus("Audition couldn't start: " + QString::fromStdString(error));
        return;
    }
    // The sink went away: the audition ends, after the output's own call has returned, and
    // only when it is still this one.
    const int generation = ++m_generation;
    output->setFailureHandler([this, generation](const std::string&) {
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_generation)
                    stop();
            },
            Qt::QueuedConnection);
    });
    m_graph = std::move(graph);
    m_player = player;
    m_output = std::move(output);
    m_playingPath = path;
    m_endCheck.start();
    const auto name = audio::AudioDevices::deviceName(*device);
    setStatus("Auditioning on " + (name ? QString::fromStdString(*name) : QStringLiteral("your headphones")) +
              " — not on air.");
    Q_EMIT playingPathChanged();
}

void CuePlayer::stop()
{
    ++m_generation;
    m_endCheck.stop();
    if (m_output)
        m_output->stop();
    m_output.reset();
    m_player = nullptr;
    m_graph.reset();
    if (m_playingPath) {
        m_playingPath.reset();
        Q_EMIT playingPathChanged();
    }
}

void CuePlayer::toggle(const QString& path)
{
    if (isPlaying(path))
        stop();
    else
        play(path);
}

void CuePlayer::checkEnd()
{
    if (m_player && m_player->segmentFinished())
        stop();
}

} // namespace quorvane
