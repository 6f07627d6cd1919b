#pragma once

#include "audio/rt/SampleRing.h"
#include "audio/rt/Wakeup.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quorvane {

namespace audio {
class AudioFileWriter;
}

/// The recording side of one take: the input's blocks go into a ring and a writer thread
/// encodes them into the take's file (AAC-LC in fragmented MPEG-4, mono, 128 kbit/s), while the block
/// handler keeps the interval's peak and mean square for the meter.
///
/// Thread contract: onBlock() runs on the input's thread (audio thread, wait-free, allocates
/// nothing); everything else is main-thread only. The writer thread touches only the ring,
/// the file and its own error.
class TakeCapture {
public:
    static constexpr int64_t kRingFrames = 1 << 18; // about 6 s at 44.1 kHz
    static constexpr int kBitRate = 128000;

    /// Creates the file and starts the writer. Null with a plain-English *error when the file
    /// cannot be created.
    static std::unique_ptr<TakeCapture> create(const QString& path, int rate, std::string* error);
    /// Ends the writer and finishes the file if finish() was not called.
    ~TakeCapture();
    TakeCapture(const TakeCapture&) = delete;
    TakeCapture& operator=(const TakeCapture&) = delete;

    /// Audio thread, wait-free: one block of mono samples.
    void onBlock(const float* samples, int64_t frames);

    /// What the input did since the last call: the largest magnitude and the mean square.
    struct Interval {
        float peak = 0;
        double meanSquare = 0;
        int64_t frames = 0;
    };
    Interval takeInterval();

    /// The writer's first failure, if any (it stops writing then).
    std::optional<std::string> writeError() const;
    /// Frames the writer could not keep up with.
    int64_t droppedFrames() const { return m_dropped.load(std::memory_order_relaxed); }

    /// Writes what is still in the ring, closes the file and ends the writer; false with
    /// *error when the file could not be finished. Call after the input has stopped.
    bool finish(std::string* error);

    const QString& path() const { return m_path; }

private:
    TakeCapture(const QString& path, std::unique_ptr<audio::AudioFileWriter> writer);
    void run();

    const QString m_path;
    std::unique_ptr<audio::AudioFileWriter> m_writer; // writer thread while it runs
    audio::SampleRing m_ring{1, kRingFrames};
    audio::Wakeup m_wake;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    bool m_finished = false;

    // Block handler → meter.
    std::atomic<float> m_peak{0};
    std::atomic<double> m_sumSquares{0};
    std::atomic<int64_t> m_frames{0};
    std::atomic<int64_t> m_dropped{0};

    mutable std::mutex m_errorLock; // writer thread → main thread, a few statements
    std::optional<std::string> m_error;
};

} // namespace quorvane
