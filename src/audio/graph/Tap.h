#pragma once

#include "audio/graph/AudioBuffer.h"
#include "audio/rt/SampleRing.h"
#include "audio/rt/Wakeup.h"

#include <atomic>
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quorvane::audio {

/// Listens to one node's output. The render thread copies every block the node renders into
/// a ring; the graph's tap worker (one thread per graph, shared by all its taps) cuts the
/// ring into blocks of the asked size (2048, 1024, 512 frames …) and hands each to the
/// subscribers. A subscriber therefore runs on the tap worker, never on the render thread,
/// and may take short locks of its own; it must not block for long, or it holds up every
/// tap of the graph and their rings overflow (dropped frames are counted). Slow work (an
/// encoder) copies the block into a ring of its own and does the work on its own thread.
///
/// Made by Graph::installTap and owned by the graph.
/// Thread contract: subscribe/unsubscribe from any thread, even from inside a callback (a
/// callback removed while a block is being delivered may still receive that block); drain()
/// from any thread except the render thread.
class Tap {
public:
    /// One delivered block, planar; valid only during the call.
    struct Block {
        const float* const* channels;
        int channelCount;
        int frames;
        double sampleRate;
        /// Number of the block's first frame among all frames the node rendered while tapped.
        int64_t firstFrame;
    };
    using Callback = std::function<void(const Block&)>;
    /// Names one subscription for its removal. Every hand-on of these blocks (the engine's
    /// fan-out, the station feed) issues the same kind, so a subscriber keeps one type from
    /// the tap to the encoder.
    struct Token {
        uint64_t id = 0;
        auto operator<=>(const Token&) const = default;
    };

    ~Tap() = default;
    Tap(const Tap&) = delete;
    Tap& operator=(const Tap&) = delete;

    /// Returns a token for unsubscribe().
    Token subscribe(Callback callback);
    void unsubscribe(Token token);

    int blockFrames() const { return m_block.capacity(); }
    /// Frames lost because the subscribers fell behind by more than the ring holds.
    int64_t droppedFrames() const { return m_dropped.load(std::memory_order_relaxed); }

    /// Delivers every complete block waiting in the ring on the calling thread, before
    /// returning. Offline renders call it (through Graph::drainTaps) so that a test sees
    /// exactly what it rendered; with a device, the worker does the same on its own.
    void drain();

private:
    friend class Graph;
    /// `wake` is the graph's tap worker's, notified when a block is ready.
    Tap(double sampleRate, int channels, int blockFrames, int renderBlockFrames, Wakeup& wake);
    /// Audio thread, wait-free. `wakeWorker` is false when the renderer drains the tap itself.
    void capture(const AudioBuffer& buffer, int frames, bool wakeWorker);

    using Subscribers = std::vector<std::pair<Token, Callback>>;

    const double m_rate;
    SampleRing m_ring;
    AudioBuffer m_block;
    int64_t m_delivered = 0;
    std::atomic<int64_t> m_dropped{0};
    std::mutex m_drainLock;
    std::mutex m_subscribersLock;
    std::shared_ptr<const Subscribers> m_subscribers;
    uint64_t m_nextToken = 1;
    Wakeup& m_wake;
};

} // namespace quorvane::audio
