#pragma once

#include "audio/graph/EffectUnit.h"
#include "audio/rt/Mailbox.h"

#include <vector>

namespace quorvane::audio {

/// An echo: each channel's signal comes back after the delay time through a low-pass, and the
/// feedback sends the echo round again. Bypassed it leaves the audio untouched, bit for bit.
///
/// Thread contract: setters and getters on the main thread; process() on the audio thread.
class Delay : public EffectUnit {
public:
    static constexpr double kMaxDelaySeconds = 2.0;

    struct Parameters {
        float delayTime = 1;         // s, 0 … 2
        float feedback = 50;         // percent, -100 … 100 (kept just inside ±100 so echoes die)
        float lowPassCutoff = 15000; // Hz, 10 … just under half the rate
        float wetDryMix = 100;       // percent wet, 0 … 100
    };

    Delay();

    /// Values outside their ranges are clamped; one that is not a number takes its default.
    void setParameters(const Parameters& parameters);
    const Parameters& parameters() const { return m_parameters; }
    void setBypass(bool bypass);
    bool bypass() const { return m_bypass; }

    void prepare(double sampleRate, int channels, int maxFrames) override;
    /// Audio thread, wait-free.
    void process(float* const* channels, int channelCount, int frames) override;

private:
    struct Runtime {
        int delayFrames = 0;
        float feedback = 0;
        float lowPass = 1; // one-pole coefficient
        float wet = 1;
        bool bypass = false;
    };
    void publish();

    // Main thread.
    Parameters m_parameters;
    bool m_bypass = false;
    double m_rate = 48000;
    Mailbox<Runtime> m_mailbox;

    // Audio thread.
    Runtime m_current;
    std::vector<std::vector<float>> m_lines; // per channel, made in prepare()
    std::vector<float> m_lowPassState;
    int m_write = 0;
};

} // namespace quorvane::audio
