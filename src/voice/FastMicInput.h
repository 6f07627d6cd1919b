#pragma once

#include "voice/MicInput.h"

#include <memory>

namespace quorvane {

namespace audio {
class Graph;
} // namespace audio

class MicRing;
class MicRingNode;

/// The low-latency microphone: the default input, mono at the station's rate in 256-frame
/// fragments. Each block runs through the voice processor and into a ring that any number of
/// graphs read through their own nodes (the station's voice path, the headphones); the input
/// keeps a running peak for the meter and hands each block's peak to onPeak (talk-over).
///
/// Thread contract: as MicInput's; makeSourceNode() on the thread that wires the graph.
class FastMicInput : public MicInput {
public:
    static constexpr int kFragmentFrames = 256;

    /// The default source of the process's sound-server connection.
    static DeviceFactory pulseDevices(std::function<audio::PulseContext&()> soundServer)
    {
        return MicInput::pulseDevices(std::move(soundServer), kFragmentFrames);
    }

    explicit FastMicInput(DeviceFactory devices);
    ~FastMicInput() override;

    /// Adds a new reader of the ring to `graph`, starting at the present write position.
    MicRingNode* makeSourceNode(audio::Graph& graph);
    const std::shared_ptr<MicRing>& ring() const { return m_ring; }

protected:
    void deliver(const float* samples, int64_t frames) override;
    void restartRing() override;
    std::string prepareFailure(const std::string& why) const override;
    std::string startFailure(const std::string& why, bool prepared) const override;

private:
    std::shared_ptr<MicRing> m_ring;
};

} // namespace quorvane
