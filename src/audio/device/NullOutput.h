#pragma once

#include "audio/device/Output.h"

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
/// Thread contract: main thread; the render thread is private.
class NullOutput final : public Output {
public:
    explicit NullOutput(Graph& graph);
    ~NullOutput() override;

    bool start(std::string* error = nullptr) override;
    void stop() override;
    bool isRunning() const override { return m_thread.joinable(); }

private:
    void run();

    std::atomic<bool> m_quit{false};
    std::vector<float> m_buffer;
    std::thread m_thread;
};

} // namespace quorvane::audio
