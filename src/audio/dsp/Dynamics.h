#pragma once

#include "audio/graph/EffectUnit.h"
#include "audio/rt/Mailbox.h"

namespace quorvane::audio {

/// A feed-forward compressor and downward expander on a peak detector shared by all channels.
/// Above the threshold the level is compressed so that full scale comes out `headRoom` dB above
/// the threshold (a 10:1 ratio for -30 dB with 3 dB of head room; no compression when the head
/// room reaches full scale); below the expansion threshold the level falls `expansionRatio`
/// times faster; then the master gain. Bypassed it leaves the audio untouched, bit for bit.
///
/// Thread contract: setters and getters on the main thread; process() on the audio thread.
class Dynamics : public EffectUnit {
public:
    struct Parameters {
        float threshold = -20;           // dB, -40 … 20
        float headRoom = 5;              // dB, 0.1 … 40
        float expansionRatio = 2;        // 1 … 50
        float expansionThreshold = -100; // dB, -120 … 0
        float attackTime = 0.001f;       // s, 0.0001 … 0.2
        float releaseTime = 0.05f;       // s, 0.01 … 3
        float masterGain = 0;            // dB, -40 … 40
    };

    Dynamics();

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
        float threshold = -20;
        float slope = 0; // 1 - 1/ratio above the threshold
        float expansionThreshold = -100;
        float expansionRatio = 2;
        float attack = 0;
        float release = 0;
        float masterGain = 0;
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
    double m_envelope = 0;
};

} // namespace quorvane::audio
