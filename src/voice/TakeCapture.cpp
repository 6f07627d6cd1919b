/*
 * Records a mono take by splitting the work between two threads. The input's thread measures each
 * block for the meter and copies it into a ring; the writer thread drains the ring into the
 * encoder, so file work never holds up the input. The meter values are atomics that takeInterval()
 * empties. finish() stops the writer thread, joins it and only then closes the file.
 */
#include "voice/TakeCapture.h"

#include "audio/file/AudioFileWriter.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvane {

namespace {
constexpr int64_t kWriteChunk = 4096;
}

std::unique_ptr<TakeCapture> TakeCapture::create(const QString& path, int rate, std::string* error)
{
    // In fragments, so that a crash or a full disk costs the last second, not the take.
    audio::AudioFileOptions options;
    options.fragmented = true;
    auto writer = audio::AudioFileWriter::create(QFile::encodeName(path).toStdString(),
                                                 audio::AudioFileWriter::Format::Mpeg4Aac, rate, 1, kBitRate,
                                                 error, options);
    if (!writer)
        return nullptr;
    return std::unique_ptr<TakeCapture>(new TakeCapture(path, std::move(writer)));
}

TakeCapture::TakeCapture(const QString& path, std::unique_ptr<audio::AudioFileWriter> writer)
    : m_path(path), m_writer(std::move(writer))
{
    // Started in the body, when all members are constructed, because run() uses the ring, the
    // wakeup and the error lock at once.
    m_thread = std::thread([this] { run(); });
}

TakeCapture::~TakeCapture()
{
    if (!m_finished)
        finish(nullptr);
}

void TakeCapture::onBlock(const float* samples, int64_t frames)
{
    float peak = 0;
    double sum = 0;
    for (int64_t i = 0; i < frames; ++i) {
        const float v = samples[i];
        peak = std::max(peak, std::fabs(v));
        sum += double(v) * v;
    }
    float seen = m_peak.load(std::memory_order_relaxed);
    // Raises the peak only if this block is louder. A failed exchange reloads `seen`, so the loop
    // ends once the stored peak is at least as high or ours is in.
    while (peak > seen && !m_peak.compare_exchange_weak(seen, peak, std::memory_order_relaxed)) {
    }
    m_sumSquares.fetch_add(sum, std::memory_order_relaxed);
    m_frames.fetch_add(frames, std::memory_order_relaxed);
    const int64_t stored = m_ring.write(samples, frames);
    if (stored < frames)
        m_dropped.fetch_add(frames - stored, std::memory_order_relaxed);
    m_wake.notify();
}

TakeCapture::Interval TakeCapture::takeInterval()
{
    Interval interval;
    interval.peak = m_peak.exchange(0, std::memory_order_relaxed);
    const double sum = m_sumSquares.exchange(0, std::memory_order_relaxed);
    interval.frames = m_frames.exchange(0, std::memory_order_relaxed);
    // Two samples of 0.5 and -0.5 give a sum of 0.5 over 2 frames, so 0.25; an interval without
    // frames gives 0 instead of a division by zero.
    interval.meanSquare = interval.frames > 0 ? sum / double(interval.frames) : 0;
    return interval;
}

std::optional<std::string> TakeCapture::writeError() const
{
    std::lock_guard lock(m_errorLock);
    return m_error;
}

void TakeCapture::run()
{
    std::vector<float> chunk(static_cast<size_t>(kWriteChunk));
    bool failed = false;
    for (;;) {
        // Read before the ring is drained, not after: once the flag is seen, everything written
        // before the stop is picked up by the loop below. Tested afterwards, it could end the
        // thread with the last block still in the ring.
        const bool last = m_stopping.load(std::memory_order_acquire);
        int64_t got;
        while ((got = m_ring.read(chunk.data(), kWriteChunk)) > 0) {
            if (failed)
                continue; // keep the ring empty; nothing more reaches the file
            const float* channels[1] = {chunk.data()};
            std::string error;
            if (!m_writer->write(channels, got, &error)) {
                failed = true;
                std::lock_guard lock(m_errorLock);
                m_error = error.empty() ? std::string("unknown") : error;
            }
        }
        if (last)
            return;
        // The timeout bounds the sleep, so the ring and the stop flag are looked at again even
        // without a notification.
        m_wake.wait(std::chrono::milliseconds(50));
    }
}

bool TakeCapture::finish(std::string* error)
{
    if (m_finished)
        return true;
    m_finished = true;
    m_stopping.store(true, std::memory_order_release);
    m_wake.notify();
    // From here on the main thread owns m_writer; touching it before the join would race with
    // run().
    if (m_thread.joinable())
        m_thread.join();
    // After a failed write the file is not finished, and the first error is what the caller gets.
    if (writeError()) {
        if (error)
            *error = *writeError();
        m_writer.reset();
        return false;
    }
    std::string why;
    const bool ok = m_writer->finish(&why);
    m_writer.reset();
    if (!ok && error)
        *error = why;
    return ok;
}

} // namespace quorvane
