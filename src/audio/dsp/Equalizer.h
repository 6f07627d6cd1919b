#pragma once

#include "audio/dsp/Biquad.h"
#include "audio/graph/EffectUnit.h"
#include "audio/rt/Mailbox.h"

#include <array>
#include <vector>

namespace quorvane::audio {

/// A multi-band equaliser: each band a high-pass, low-pass, shelf or parametric bell with its
/// own bypass, then a global gain. Bypassed as a whole it leaves the audio untouched, bit for
/// bit. Band settings are kept and turned into coefficients on the main thread; the render side
/// picks up a whole new coefficient set at the start of a block.
///
/// Thread contract: setters and getters on the main thread; process() on the audio thread.
class Equalizer : public EffectUnit {
public:
    static constexpr int kMaxBands = 16;

    struct Band {
        FilterType type = FilterType::parametric;
        float frequency = 1000; // Hz
        float bandwidth = 0.5f; // octaves, parametric bands only
        float gain = 0;         // dB, bells and shelves only
        bool bypass = false;
    };

    /// `bandCount` is clamped to 1 … kMaxBands.
    explicit Equalizer(int bandCount);

    int bandCount() const { return int(m_bands.size()); }
    const Band& band(int index) const { return m_bands[size_t(index)]; }
    /// An index outside 0 … bandCount() - 1 is ignored.
    void setBand(int index, const Band& band);
    void setGlobalGain(float dB);
    float globalGain() const { return m_globalGainDB; }
    void setBypass(bool bypass);
    bool bypass() const { return m_bypass; }

    void prepare(double sampleRate, int channels, int maxFrames) override;
    /// Audio thread, wait-free.
    void process(float* const* channels, int channelCount, int frames) override;

private:
    struct Coefficients {
        int count = 0;
        std::array<BiquadCoefficients, kMaxBands> bands{};
        std::array<bool, kMaxBands> active{};
        float gain = 1;
        bool bypass = false;
    };
    void publish();

    // Main thread.
    std::vector<Band> m_bands;
    float m_globalGainDB = 0;
    bool m_bypass = false;
    double m_rate = 48000;
    Mailbox<Coefficients> m_mailbox;

    // Audio thread.
    Coefficients m_current;
    std::vector<std::array<Biquad, kMaxBands>> m_state; // per channel
};

} // namespace quorvane::audio
