#pragma once

namespace quorvane {

namespace audio {
class Graph;
class MixerNode;
} // namespace audio

class PlayoutEngine;

/// The station graph as the subsystems that add sound to the air see it: the cart players
/// and the live microphone attach their nodes to the graph and connect them to their bus.
/// The cart bus joins the programme after the side-chain EQ and before the station effects;
/// the mic bus feeds the microphone path, which routes it to the air or only to the stream
/// (see MicPath and PlayoutEngine::setMicMonitor). Faders, taps, meters and ducking on both buses
/// stay the engine's: connect into a bus, never past it, and never change a bus's volume.
///
/// The engine hands it out (PlayoutEngine::stationBuses()); screens never use it, they read
/// the engine's published state. Main thread only, like the graph's wiring calls; a node
/// added here lives until it is removed from the graph, and the graph lives as long as the
/// engine.
class StationBuses {
public:
    StationBuses(const StationBuses&) = delete;
    StationBuses& operator=(const StationBuses&) = delete;

    /// The station graph, to add nodes to (Graph::add, Graph::connect, Graph::remove).
    audio::Graph& graph() const;
    audio::MixerNode* cartBus() const;
    audio::MixerNode* micBus() const;
    /// Starts the station output when it is not running (a failure goes to the engine's
    /// status line); true when it runs. A node only sounds while the output runs.
    bool ensureRunning() const;

private:
    friend class PlayoutEngine;
    explicit StationBuses(PlayoutEngine& engine) : m_engine(engine) {}

    PlayoutEngine& m_engine;
};

} // namespace quorvane
