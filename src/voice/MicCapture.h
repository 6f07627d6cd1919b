#pragma once

#include "voice/MicInput.h"

#include <memory>

namespace quorvane {

namespace audio {
class Graph;
class SampleRing;
class SourceNode;
} // namespace audio

/// The fallback microphone, for when the low-latency one will not open: the default input
/// with ordinary latency (larger fragments the server grants more readily), mono at the
/// rate of the graph it feeds, through the voice processor into a queue that one node of
/// that graph plays, every frame in order (the voice never lags by more than kMaxLagFrames).
///
/// Thread contract: as MicInput's; makeSourceNode() on the thread that wires the graph,
/// once per graph (the queue has one reader).
class MicCapture : public MicInput {
public:
    static constexpr int kFragmentFrames = 1024;
    static constexpr int64_t kMaxLagFrames = 2048;

    static DeviceFactory pulseDevices(std::function<audio::PulseContext&()> soundServer)
    {
        return MicInput::pulseDevices(std::move(soundServer), kFragmentFrames);
    }

    explicit MicCapture(DeviceFactory devices);
    ~MicCapture() override;

    /// The queue's reader in `graph`; an earlier one (of another graph) must be gone.
    audio::SourceNode* makeSourceNode(audio::Graph& graph);

protected:
    void deliver(const float* samples, int64_t frames) override;
    void restartRing() override {}
    std::string prepareFailure(const std::string& why) const override;
    std::string startFailure(const std::string& why, bool prepared) const override;

private:
    std::shared_ptr<audio::SampleRing> m_queue;
};

} // namespace quorvane
