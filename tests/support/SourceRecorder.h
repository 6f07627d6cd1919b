#pragma once

#include "audio/device/PulseInput.h"
#include "support/TestSignals.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace quorvane::test {

/// Records a source of the tests' sound server (a sink's monitor: what really came out),
/// mono at 48 kHz, every block from the start on, for a test to read afterwards, with the
/// time each block arrived: two recorders of the same kind tell how long a sound took from
/// one source to the other.
class SourceRecorder {
public:
    static constexpr double kRate = 48000;

    SourceRecorder(audio::PulseContext& context, const char* source, std::string* error = nullptr)
        : m_input(context, source, kRate, 1, audio::StreamIdentity::microphone(), 512)
    {
        m_samples.reserve(size_t(kRate * 60));
        m_arrivals.reserve(size_t(kRate * 60 / 64));
        m_input.setBlockHandler([this](float* s, int64_t n) {
            const auto now = std::chrono::steady_clock::now();
            std::lock_guard lock(m_mutex);
            m_samples.insert(m_samples.end(), s, s + n);
            m_arrivals.push_back({int64_t(m_samples.size()), now});
        });
        m_started = m_input.start(error);
    }
    bool started() const { return m_started; }
    int64_t frames() const
    {
        std::lock_guard lock(m_mutex);
        return int64_t(m_samples.size());
    }
    /// Stops and hands over what was recorded.
    Samples finish()
    {
        m_input.stop();
        std::lock_guard lock(m_mutex);
        return std::move(m_samples);
    }
    /// When `frame` reached the recorder: its block's arrival, less the frames after it.
    std::chrono::steady_clock::time_point arrivalOf(int64_t frame) const
    {
        std::lock_guard lock(m_mutex);
        for (const Arrival& a : m_arrivals)
            if (a.end > frame)
                return a.at - std::chrono::microseconds(int64_t(double(a.end - frame) * 1e6 / kRate));
        return {};
    }

private:
    struct Arrival {
        int64_t end; // frames recorded with this block
        std::chrono::steady_clock::time_point at;
    };
    audio::PulseInput m_input;
    mutable std::mutex m_mutex;
    Samples m_samples;
    std::vector<Arrival> m_arrivals;
    bool m_started = false;
};

} // namespace quorvane::test
