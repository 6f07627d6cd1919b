#include "audio/device/NullOutput.h"

#include "audio/graph/Graph.h"
#include "audio/rt/RealtimeScheduling.h"

#include <algorithm>
#include <chrono>

namespace quorvane::audio {

NullOutput::NullOutput(Graph& graph) : NullOutput(graph, graph.blockFrames(), RealtimeScheduling::Ways{}) {}

NullOutput::NullOutput(Graph& graph, int framesPerRender, RealtimeScheduling::Ways realtime)
    : Output(graph), m_framesPerRender(std::max(1, framesPerRender)), m_realtime(realtime),
      m_buffer(size_t(m_framesPerRender) * size_t(graph.channels()))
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

NullOutput::Stats NullOutput::stats() const
{
    return {m_renders.load(std::memory_order_relaxed), m_late.load(std::memory_order_relaxed),
            m_renderNs.load(std::memory_order_relaxed), m_longestRenderNs.load(std::memory_order_relaxed),
            m_granted.load(std::memory_order_relaxed)};
}

void NullOutput::run()
{
    using Clock = std::chrono::steady_clock;
    Graph& g = graph();
    const int block = m_framesPerRender;
    const auto blockTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(block) / g.sampleRate()));
    // Where it is refused, the thread renders as an ordinary one.
    m_granted.store(RealtimeScheduling::promoteCallingThread(m_realtime) ==
                        RealtimeScheduling::Outcome::Granted,
                    std::memory_order_relaxed);
    // Deadlines are counted from the start in whole frames, so rounding never adds up. A
    // thread that was kept waiting (a loaded machine) renders the blocks it owes back to back
    // until it is on time again: every frame of the program is rendered, none is skipped. The
    // steady clock stands still while the machine sleeps, so a resume owes nothing.
    const Clock::time_point origin = Clock::now();
    int64_t frames = 0;
    Clock::time_point due = origin;
    while (!m_quit.load(std::memory_order_acquire)) {
        const auto begun = Clock::now();
        g.render(m_buffer.data(), block);
        const auto ended = Clock::now();
        const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(ended - begun).count();
        // Only this thread writes them.
        m_renders.store(m_renders.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        m_renderNs.store(m_renderNs.load(std::memory_order_relaxed) + ns, std::memory_order_relaxed);
        if (ns > m_longestRenderNs.load(std::memory_order_relaxed))
            m_longestRenderNs.store(ns, std::memory_order_relaxed);
        if (begun - due > blockTime)
            m_late.store(m_late.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        frames += block;
        due = origin + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(double(frames) / g.sampleRate()));
        if (due > ended)
            std::this_thread::sleep_until(due);
    }
}

} // namespace quorvane::audio
