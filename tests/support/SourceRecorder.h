#pragma once

#include "audio/device/PulseInput.h"
#include "support/TestSignals.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace quorvane::test {

/// Records a source of the tests' sound server (a sink's monitor: what really came out),
/// mono at 48 kHz, every block from the start on, for a test to read afterwards.
class SourceRecorder {
public:
    static constexpr double kRate = 48000;

    SourceRecorder(audio::PulseContext& context, const char* source, std::string* error = nullptr)
        : m_input(context, source, kRate, 1, audio::StreamIdentity::microphone(), 512)
    {
        m_samples.reserve(size_t(kRate * 60));
        m_input.setBlockHandler([this](float* s, int64_t n) {
            std::lock_guard lock(m_mutex);
            m_samples.insert(m_samples.end(), s, s + n);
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

private:
    audio::PulseInput m_input;
    mutable std::mutex m_mutex;
    Samples m_samples;
    bool m_started = false;
};

} // namespace quorvane::test
