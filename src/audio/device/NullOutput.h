#pragma once

#include "audio/device/Output.h"
#include "audio/rt/RealtimeScheduling.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace quorvane::audio {

/// The output when there is no sound device: a thread renders the graph block by block,
/// paced by the steady clock, and throws the sound away. Taps, encoders and recorders see the
/// graph run in real time, so the station keeps streaming and recording without a sound card.
/// When the thread is held up it catches up by rendering the blocks it owes, never by
/// skipping them, so the program heard by the taps has no holes.
///
/// Thread contract: main thread; the render thread is private. stats() from any thread.
class NullOutput final : public Output {
public:
    /// Renders the graph's own blocks and asks for real-time scheduling every way there is.
    explicit NullOutput(Graph& graph);
    /// Renders `framesPerRender` frames at a time, as a device asking for them would, and
    /// asks for real-time scheduling only the given ways.
    NullOutput(Graph& graph, int framesPerRender, RealtimeScheduling::Ways realtime);
    ~NullOutput() override;

    bool start(std::string* error = nullptr) override;
    void stop() override;
    bool isRunning() const override { return m_thread.joinable(); }

    /// How the render thread keeps time, since the output was made.
    struct Stats {
        int64_t renders = 0;
        /// Renders begun more than one render's time after they were due: a device with a
        /// buffer of one render would have run dry.
        int64_t late = 0;
        /// Wall time inside the graph's render, all together and the longest one.
        int64_t renderNs = 0;
        int64_t longestRenderNs = 0;
        /// The render thread was granted real-time scheduling when it started.
        bool realtime = false;
    };
    Stats stats() const;

private:
    void run();

    const int m_framesPerRender;
    const RealtimeScheduling::Ways m_realtime;
    std::atomic<int64_t> m_renders{0};
    std::atomic<int64_t> m_late{0};
    std::atomic<int64_t> m_renderNs{0};
    std::atomic<int64_t> m_longestRenderNs{0};
    std::atomic<bool> m_granted{false};
    std::atomic<bool> m_quit{false};
    std::vector<float> m_buffer;
    std::thread m_thread;
};

} // namespace quorvane::audio
