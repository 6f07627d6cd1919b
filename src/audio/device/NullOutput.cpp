#include "audio/device/NullOutput.h"

#include "audio/graph/Graph.h"
#include "audio/rt/RealtimeScheduling.h"

#include <chrono>

namespace quorvane::audio {

NullOutput::NullOutput(Graph& graph)
    : Output(graph), m_buffer(size_t(graph.blockFrames()) * size_t(graph.channels()))
{}

NullOutput::~NullOutput()
{
    stop();
}

bool NullOutput::start(std::string*)
{
    if (!m_thread.joinable()) {
        m_quit.store(false);
        m_thread = std::thread([this] { run(); });
    }
    return true;
}

void NullOutput::stop()
{
    if (m_thread.joinable()) {
        m_quit.store(true);
        m_thread.join();
    }
}

void NullOutput::run()
{
    using Clock = std::chrono::steady_clock;
    Graph& g = graph();
    const int block = g.blockFrames();
    // Where it is refused, the thread renders as an ordinary one.
    RealtimeScheduling::promoteCallingThread();
    // Deadlines are counted from the start in whole frames, so rounding never adds up. A
    // thread that was kept waiting (a loaded machine) renders the blocks it owes back to back
    // until it is on time again: every frame of the program is rendered, none is skipped. The
    // steady clock stands still while the machine sleeps, so a resume owes nothing.
    const Clock::time_point origin = Clock::now();
    int64_t frames = 0;
    while (!m_quit.load(std::memory_order_acquire)) {
        g.render(m_buffer.data(), block);
        frames += block;
        const auto due = origin + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(double(frames) / g.sampleRate()));
        if (due > Clock::now())
            std::this_thread::sleep_until(due);
    }
}

} // namespace quorvane::audio
