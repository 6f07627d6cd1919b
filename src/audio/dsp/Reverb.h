#pragma once

#include "audio/graph/EffectUnit.h"
#include "audio/rt/Mailbox.h"

#include <array>
#include <vector>

namespace quorvane::audio {

/// The rooms the reverb has ready-made settings for.
enum class ReverbFactoryPreset { smallRoom, mediumRoom, plate, mediumHall, largeHall, cathedral };

/// A feedback-delay-network reverb: eight delay lines between the minimum and maximum delay
/// time, mixed through an orthogonal matrix, each with a gain and a one-pole filter that give
/// the decay time at 0 Hz and at half the sample rate. The input is summed to one signal; each
/// output channel takes the lines with its own signs so stereo stays wide. Bypassed it leaves
/// the audio untouched, bit for bit.
///
/// Thread contract: setters and getters on the main thread; process() on the audio thread.
class Reverb : public EffectUnit {
public:
    static constexpr int kLines = 8;
    static constexpr double kMaxDelaySeconds = 1.0;

    struct Parameters {
        float dryWetMix = 100;           // percent wet, 0 … 100
        float gain = 0;                  // dB on the reverb, -20 … 20
        float minDelayTime = 0.008f;     // s, 0.0001 … 1: the earliest reflection
        float maxDelayTime = 0.050f;     // s, 0.0001 … 1: the latest, the size of the room
        float decayTimeAt0Hz = 1.0f;     // s, 0.001 … 20, to -60 dB
        float decayTimeAtNyquist = 0.5f; // s, 0.001 … 20
        float randomizeReflections = 1;  // 1 … 1000: scatters the line lengths
    };

    /// The settings of a ready-made room, fully wet.
    static Parameters factoryPreset(ReverbFactoryPreset preset);

    Reverb();

    /// Values outside their ranges are clamped; one that is not a number takes its default.
    void setParameters(const Parameters& parameters);
    const Parameters& parameters() const { return m_parameters; }
    /// Takes a room's settings but keeps the present dry/wet mix.
    void loadFactoryPreset(ReverbFactoryPreset preset);
    void setDryWetMix(float percent);
    void setBypass(bool bypass);
    bool bypass() const { return m_bypass; }

    void prepare(double sampleRate, int channels, int maxFrames) override;
    /// Audio thread, wait-free.
    void process(float* const* channels, int channelCount, int frames) override;

private:
    struct Runtime {
        std::array<int, kLines> length{};
        std::array<float, kLines> a{}; // one-pole feedback of each line's filter
        std::array<float, kLines> b{}; // and its gain
        float dry = 0;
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
    std::vector<float> m_lines; // kLines lines of m_capacity frames each, made in prepare()
    int m_capacity = 0;
    int m_write = 0;
    std::array<float, kLines> m_filter{};
};

} // namespace quorvane::audio
