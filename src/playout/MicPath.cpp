/*
 * Wires three mixer nodes in a row, from bus to post to send to the main mixer, and taps the
 * middle one, so shutting the send silences the voice on the station output while its blocks still
 * reach the stream voice.
 */
#include "playout/MicPath.h"

#include "playout/MixerState.h"
#include "audio/graph/Graph.h"
#include "audio/graph/MixerNode.h"

namespace quorvane {

MicPath::MicPath(audio::Graph& graph, int streamBlockFrames)
    : m_graph(graph), m_streamVoice(graph.channels(), streamBlockFrames)
{
    m_bus = graph.add<audio::MixerNode>();
    m_post = graph.add<audio::MixerNode>();
    m_send = graph.add<audio::MixerNode>();
    reconnect();
}

audio::Tap* MicPath::installTap(int frames)
{
    audio::Tap* tap = m_graph.installTap(m_post, frames);
    tap->subscribe([this](const audio::Tap::Block& block) { m_streamVoice.write(block); });
    return tap;
}

void MicPath::reconnect()
{
    m_graph.disconnectOutputs(m_bus);
    m_graph.disconnectOutputs(m_post);
    m_graph.disconnectOutputs(m_send);
    m_graph.connect(m_bus, m_post);
    m_graph.connect(m_post, m_send);
    m_graph.connect(m_send, m_graph.mainMixer());
    m_send->setVolume(m_monitored ? 1.0f : 0.0f);
}

void MicPath::setMonitored(bool monitored)
{
    m_monitored = monitored;
    m_send->setVolume(monitored ? 1.0f : 0.0f);
    m_streamVoice.setMonitored(monitored);
}

void MicPath::applyMixer(const MixerState& mixer)
{
    m_bus->setVolume(mixer.linear(MixerChannel::mic));
    // The voice is tapped ahead of the main mixer, so the master gain has to be handed over
    // separately, while the mic gain is already in the tapped blocks from the bus.
    m_streamVoice.setMasterGain(mixer.linear(MixerChannel::master));
}

} // namespace quorvane
