#pragma once

#include "audio/graph/Tap.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quorvane {

/// One of the engine's PCM feeds handed on to its subscribers (the stream encoders, the
/// headphone output), each on a thread of its own. The tap's thread only copies every block
/// into each subscriber's ring and wakes that subscriber's thread, which cuts the ring into
/// blocks of the same size and calls the subscriber. A slow subscriber (an encoder that lags)
/// therefore delays neither the tap's other work (the meters, the dead-air watch) nor the
/// other subscribers; one that falls more than its ring behind loses the newest frames, and
/// they are counted.
///
/// Thread contract: add(), remove() and empty() from any thread but a subscriber's own;
/// remove() waits for a call in progress to end. deliver() from one tap thread at a time; it
/// takes only the list's short lock and allocates nothing.
class PcmFanOut {
public:
    using Block = audio::Tap::Block;
    using Callback = audio::Tap::Callback;
    using Token = audio::Tap::Token;

    /// Blocks of `blockFrames` frames of `channels` channels; each subscriber may lag by
    /// `ringFrames` frames.
    PcmFanOut(int channels, int blockFrames, int64_t ringFrames);
    ~PcmFanOut();
    PcmFanOut(const PcmFanOut&) = delete;
    PcmFanOut& operator=(const PcmFanOut&) = delete;

    /// Returns a token for remove().
    Token add(Callback callback);
    void remove(Token token);
    bool empty() const;

    /// Tap thread: hands `block` to every subscriber.
    void deliver(const Block& block);

    /// Frames the subscribers lost by falling behind, all together.
    int64_t droppedFrames() const { return m_dropped.load(std::memory_order_relaxed); }

private:
    class Subscriber;
    using List = std::vector<std::shared_ptr<Subscriber>>;

    const int m_channels;
    const int m_blockFrames;
    const int64_t m_ringFrames;
    mutable std::mutex m_lock;
    std::shared_ptr<const List> m_list;
    std::atomic<uint64_t> m_nextToken{1};
    std::atomic<int64_t> m_dropped{0};
};

} // namespace quorvane
