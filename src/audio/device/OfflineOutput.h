#pragma once

#include "audio/device/Output.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace quorvane::audio {

/// Renders the graph as fast as the machine allows, when asked, on the calling thread: into
/// a buffer, or block by block into a writer (a file). After each render every complete tap
/// block has been delivered, so what a test or an offline job renders is all it sees. The
/// engine's tick tests drive their graph this way, one tick of frames at a time.
///
/// Thread contract: render from one thread at a time; never while another output runs the
/// same graph.
class OfflineOutput final : public Output {
public:
    explicit OfflineOutput(Graph& graph) : Output(graph) {}

    /// There is no device: start and stop only mark the output as running.
    bool start(std::string* error = nullptr) override;
    void stop() override { m_running = false; }
    bool isRunning() const override { return m_running; }

    /// `frames` interleaved frames into `out`.
    void render(float* out, int64_t frames);
    /// `frames` frames, interleaved.
    std::vector<float> render(int64_t frames);
    /// `frames` frames, one list per channel.
    std::vector<std::vector<float>> renderChannels(int64_t frames);
    /// `frames` frames handed to `sink` in pieces of at most one block (interleaved, with
    /// their frame count); stops early and returns false when the sink returns false.
    bool render(int64_t frames, const std::function<bool(const float*, int64_t)>& sink);

private:
    bool m_running = false;
};

} // namespace quorvane::audio
