/*
 * Plays one file at a time through a graph built anew for each play. The player is loaded,
 * scheduled and started before an output is opened on the graph, and the members are set only once
 * that is done, so an unreadable file leaves them as stop left them.
 */
#include "carts/PreviewPlayer.h"

#include "audio/device/PulseOutput.h"
#include "audio/device/SoundServer.h"
#include "audio/graph/Graph.h"
#include "audio/graph/PlayerNode.h"

#include <limits>

namespace quorvane {

namespace {
constexpr double kRate = 48000;
} // namespace

PreviewPlayer::PreviewPlayer(audio::SoundServer* sound) : m_sound(sound) {}

PreviewPlayer::~PreviewPlayer()
{
    stop();
}

void PreviewPlayer::play(const std::optional<QString>& path)
{
    if (!path)
        return;
    stop();
    auto graph = std::make_unique<audio::Graph>(kRate, 2);
    auto* player = graph->add<audio::PlayerNode>();
    graph->connect(player, graph->mainMixer());
    // The whole file from its start, whatever cue points it carries elsewhere.
    if (!player->load(path->toStdString()) || !player->schedule(0, std::numeric_limits<int64_t>::max()))
        return;
    player->play();
    audio::PulseContext* context = m_sound ? &m_sound->connection() : nullptr;
    std::string status;
    m_output = audio::PulseOutput::openWithFallback(*graph, context, std::string(), &status,
                                                    audio::StreamIdentity::preview());
    // An empty status is taken to mean that the server's output opened and not the fallback.
    m_onServer = status.empty();
    m_graph = std::move(graph);
    m_player = player;
    m_path = path;
}

void PreviewPlayer::stop()
{
    if (m_output)
        m_output->stop();
    // The output was opened on the graph, so it goes first; m_player points into the graph and is
    // cleared before that is freed.
    m_output.reset();
    m_player = nullptr;
    m_graph.reset();
    m_path.reset();
    m_onServer = false;
}

bool PreviewPlayer::isSounding() const
{
    return m_player && !m_player->segmentFinished();
}

} // namespace quorvane
