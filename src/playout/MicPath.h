#pragma once

#include "playout/StreamVoice.h"
#include "audio/graph/Tap.h"

namespace quorvane {

namespace audio {
class Graph;
class MixerNode;
} // namespace audio

class MixerState;

/// The live microphone's way to the air and the stream: the mic bus (its fader), a post node
/// the voice is tapped at, and a send into the main mixer that the monitor switch opens or
/// shuts. While the voice is not monitored the station output does not play it, and the
/// stream gets it instead, mixed into the stream's blocks by the StreamVoice this path keeps.
///
/// Thread contract: main thread, like the graph's wiring calls, except the tap handling: the
/// voice tap's subscriber runs on the graph's tap worker (or an offline render's drain), and
/// mixIntoStream() is called from the meter tap's, both wait-free. The graph must outlive the
/// path, and its tap worker must stop before the path goes.
class MicPath {
public:
    /// Adds the path's nodes to `graph` and wires them into its main mixer, monitored. The
    /// stream's blocks are of up to `streamBlockFrames` frames.
    MicPath(audio::Graph& graph, int streamBlockFrames);
    MicPath(const MicPath&) = delete;
    MicPath& operator=(const MicPath&) = delete;

    /// Where the microphone's chain connects; its volume is the mixer's mic fader.
    audio::MixerNode* bus() const { return m_bus; }
    /// Taps the voice after the bus, in blocks of `frames`, for the stream; the graph owns the tap.
    audio::Tap* installTap(int frames);
    /// Wires the path into the main mixer afresh (after an output restart), keeping the
    /// monitor switch as it was.
    void reconnect();

    bool monitored() const { return m_monitored; }
    /// True: the voice is heard on the station output; false: only the stream carries it.
    void setMonitored(bool monitored);
    /// Copies the mic fader onto the bus, and the master's onto the voice the stream adds.
    void applyMixer(const MixerState& mixer);

    /// Meter tap, wait-free: `music` with the voice added while it is not monitored, else
    /// `music` itself. A mixed block stays valid until the next call.
    audio::Tap::Block mixIntoStream(const audio::Tap::Block& music) { return m_streamVoice.mixInto(music); }

private:
    audio::Graph& m_graph;
    audio::MixerNode* m_bus = nullptr;
    audio::MixerNode* m_post = nullptr;
    audio::MixerNode* m_send = nullptr;
    bool m_monitored = true;
    StreamVoice m_streamVoice;
};

} // namespace quorvane
