#pragma once

#include "audio/graph/FrameSource.h"
#include "audio/rt/SampleRing.h"
#include "audio/rt/Wakeup.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace quorvane::audio {

/// One scheduled segment of a player: a reader thread that reads the segment's frames from
/// its source ahead of the playhead into a ring, about two seconds deep. The render thread
/// only takes frames from the ring.
///
/// Thread contract: constructed, pre-rolled and started on the main thread, destroyed there
/// or on a worker once the render thread handed it back (never on the render thread);
/// take() and finished() on the render thread (audio thread, wait-free); the reader thread
/// is private.
class DecodeAhead {
public:
    DecodeAhead(std::unique_ptr<FrameSource> source, int channels, double sampleRate);
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    /// The frames preroll() reads at once at `sampleRate`: what a source read ahead must hold
    /// for a start to read nothing on the main thread.
    static int64_t prerollFrames(double sampleRate);

    /// Main thread: seeks to `startFrame` and reads the first part of the segment at once, so
    /// a file that cannot be read is known now and the first block after play has sound.
    /// False with a plain-English *error when nothing can be read.
    bool preroll(int64_t startFrame, int64_t frameCount, std::string* error);
    /// Main thread: starts the reader thread.
    void start();
    /// Main thread: stops the reader and hands the source back (for another segment).
    std::unique_ptr<FrameSource> release();

    /// Audio thread, wait-free: up to `frames` frames into `out` (planar); returns how many.
    int64_t take(float* const* out, int64_t frames);
    /// Offline renders only: waits until `frames` frames are ready or the segment is all
    /// read.
    void waitFor(int64_t frames);
    /// Audio thread: every frame of the segment has been read (or the source ended early or
    /// failed, or the reader was stopped), so an empty ring means the end, not an underrun.
    bool finished() const { return m_finished.load(std::memory_order_acquire); }

private:
    void run();
    /// Reader side: reads up to `frames` frames into the ring; false at the end or on error.
    bool fill(int64_t frames);

    std::unique_ptr<FrameSource> m_source;
    const int m_channels;
    const int64_t m_ringFrames;
    // Taken from and handed back to a shelf shared by every segment (see DecodeAhead.cpp).
    std::unique_ptr<SampleRing> m_ring;
    std::unique_ptr<float[]> m_scratch;
    int64_t m_remaining = 0; // reader side
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_quit{false};
    Wakeup m_wake;   // render → reader: room in the ring
    Wakeup m_filled; // reader → an offline render: frames arrived
    std::thread m_thread;
};

} // namespace quorvane::audio
