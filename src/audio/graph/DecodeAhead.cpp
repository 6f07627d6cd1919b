#include "audio/graph/DecodeAhead.h"

#include "audio/rt/RealtimeScheduling.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace quorvane::audio {

namespace {
// Frames the reader reads per turn; the render thread wakes it when this much room is free.
constexpr int64_t kChunkFrames = 4096;
// Idle rings kept for the segments to come: a few decks' worth.
constexpr size_t kShelvedRings = 4;

/// The read-ahead rings and read buffers of finished segments, kept for the next ones. A
/// segment's ring is a megabyte or so; made and freed for every segment, such blocks end up
/// in the heap itself (glibc moves its threshold for mapping large blocks up to the largest
/// one freed) and the small blocks allocated around them keep the heap from shrinking, so
/// it grew by steps over a day on air. Reused, the same few rings serve every segment.
/// Any thread but the render thread.
class RingShelf {
public:
    struct Buffers {
        std::unique_ptr<SampleRing> ring;
        std::unique_ptr<float[]> scratch;
    };

    Buffers take(int channels, int64_t frames)
    {
        {
            std::lock_guard guard(m_lock);
            const auto it = std::find_if(m_shelf.begin(), m_shelf.end(), [&](const Entry& e) {
                return e.channels == channels && e.frames == frames;
            });
            if (it != m_shelf.end()) {
                Buffers buffers = std::move(it->buffers);
                m_shelf.erase(it);
                buffers.ring->reset();
                return buffers;
            }
        }
        return {std::make_unique<SampleRing>(channels, frames),
                std::make_unique<float[]>(size_t(kChunkFrames) * size_t(channels))};
    }

    void give(int channels, int64_t frames, Buffers buffers)
    {
        std::lock_guard guard(m_lock);
        if (buffers.ring && m_shelf.size() < kShelvedRings)
            m_shelf.push_back({channels, frames, std::move(buffers)});
    }

    static RingShelf& shared()
    {
        // Never destroyed: segments may outlive the statics at exit.
        static RingShelf* shelf = new RingShelf;
        return *shelf;
    }

private:
    struct Entry {
        int channels;
        int64_t frames;
        Buffers buffers;
    };
    std::mutex m_lock;
    std::vector<Entry> m_shelf;
};
} // namespace

namespace {
int64_t ringFramesAt(double sampleRate)
{
    return std::max<int64_t>(int64_t(sampleRate * 2), 4 * kChunkFrames);
}

// About half a second, so "unreadable" shows at the start and play starts with sound.
int64_t prerollOf(int64_t ringCapacity)
{
    return ringCapacity / 4;
}
} // namespace

int64_t DecodeAhead::prerollFrames(double sampleRate)
{
    return prerollOf(SampleRing::capacityFor(ringFramesAt(sampleRate)));
}

DecodeAhead::DecodeAhead(std::unique_ptr<FrameSource> source, int channels, double sampleRate)
    : m_source(std::move(source)), m_channels(channels), m_ringFrames(ringFramesAt(sampleRate))
{
    RingShelf::Buffers buffers = RingShelf::shared().take(channels, m_ringFrames);
    m_ring = std::move(buffers.ring);
    m_scratch = std::move(buffers.scratch);
}

DecodeAhead::~DecodeAhead()
{
    release();
    RingShelf::shared().give(m_channels, m_ringFrames, {std::move(m_ring), std::move(m_scratch)});
}

bool DecodeAhead::preroll(int64_t startFrame, int64_t frameCount, std::string* error)
{
    m_remaining = std::max<int64_t>(0, frameCount);
    if (!m_source->seekToFrame(std::max<int64_t>(0, startFrame))) {
        if (error)
            *error = "The file couldn't be read from the asked position.";
        return false;
    }
    const int64_t want = std::min(m_remaining, prerollOf(m_ring->capacity()));
    while (m_ring->readable() < want && fill(want - m_ring->readable())) {
    }
    if (m_failed.load() || (m_ring->readable() == 0 && frameCount > 0)) {
        if (error)
            *error = "The file couldn't be read.";
        return false;
    }
    return true;
}

bool DecodeAhead::fill(int64_t frames)
{
    const int64_t n = std::min({frames, kChunkFrames, m_remaining, m_ring->writable()});
    if (n <= 0) {
        if (m_remaining == 0)
            m_finished.store(true, std::memory_order_release);
        m_filled.notify();
        return false;
    }
    const int64_t got = m_source->read(m_scratch.get(), n);
    if (got <= 0) {
        m_failed.store(got < 0, std::memory_order_release);
        m_remaining = 0;
        m_finished.store(true, std::memory_order_release);
        return false;
    }
    m_ring->write(m_scratch.get(), got);
    m_remaining -= got;
    if (m_remaining == 0)
        m_finished.store(true, std::memory_order_release);
    m_filled.notify();
    return m_remaining > 0;
}

void DecodeAhead::start()
{
    if (!m_thread.joinable() && !m_finished.load())
        m_thread = std::thread([this] { run(); });
}

void DecodeAhead::run()
{
    // An ordinary reader shares the processor with every other ordinary thread, and its ring
    // is all that covers the wait. Where the render thread runs in real time the reader may
    // too, just below it, so what else the machine runs no longer decides whether it keeps up.
    RealtimeScheduling::promoteFeederThread();
    while (!m_quit.load(std::memory_order_acquire) && !m_finished.load(std::memory_order_acquire)) {
        if (m_ring->writable() >= kChunkFrames)
            fill(kChunkFrames);
        else
            m_wake.wait(std::chrono::milliseconds(50));
    }
}

std::unique_ptr<FrameSource> DecodeAhead::release()
{
    m_quit.store(true, std::memory_order_release);
    m_wake.notify();
    if (m_thread.joinable())
        m_thread.join();
    // Nothing more will arrive: what is in the ring is the rest of the segment.
    m_finished.store(true, std::memory_order_release);
    return std::move(m_source);
}

void DecodeAhead::waitFor(int64_t frames)
{
    while (m_ring->readable() < frames && !m_finished.load(std::memory_order_acquire) &&
           !m_quit.load(std::memory_order_acquire)) {
        m_wake.notify();
        m_filled.wait(std::chrono::milliseconds(5));
    }
}

int64_t DecodeAhead::take(float* const* out, int64_t frames)
{
    const int64_t got = m_ring->readPlanar(out, frames);
    if (m_ring->writable() >= kChunkFrames)
        m_wake.notify();
    return got;
}

} // namespace quorvane::audio
