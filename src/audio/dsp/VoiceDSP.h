#pragma once

#include <atomic>
#include <vector>

namespace quorvane::audio {

/// One microphone input's per-sample processing: the input gain, a downward noise gate that
/// closes to a depth set by the gate amount, and a two-voice chorus. Each input owns one and
/// runs it on every block it receives.
///
/// Thread contract: the four parameter setters may be called from the main thread at any time
/// (each is one relaxed atomic; a block sees the old or the new value); reset() and process()
/// belong to the input's audio thread, or to whoever runs it offline.
class VoiceDSP {
public:
    static constexpr int kRingLength = 8192;

    VoiceDSP();

    void setGainLinear(float gain) { m_gainLinear.store(gain, std::memory_order_relaxed); }
    float gainLinear() const { return m_gainLinear.load(std::memory_order_relaxed); }
    void setGateAmount(float amount) { m_gateAmount.store(amount, std::memory_order_relaxed); }
    float gateAmount() const { return m_gateAmount.load(std::memory_order_relaxed); }
    void setChorusOn(bool on) { m_chorusOn.store(on, std::memory_order_relaxed); }
    bool chorusOn() const { return m_chorusOn.load(std::memory_order_relaxed); }
    void setChorusMix(float mix) { m_chorusMix.store(mix, std::memory_order_relaxed); }
    float chorusMix() const { return m_chorusMix.load(std::memory_order_relaxed); }

    /// Opens the gate and empties the chorus line; the parameters and sweep phases stay.
    void reset();
    /// Processes a block of mono samples in place and returns its peak (0 for none).
    /// Audio thread, wait-free.
    float process(float* samples, int count, double sampleRate);

    /// The gate's present gain, for meters and tests.
    float gateGain() const { return m_gateGain; }

private:
    std::atomic<float> m_gainLinear{1};
    std::atomic<float> m_gateAmount{0.7f};
    std::atomic<bool> m_chorusOn{false};
    std::atomic<float> m_chorusMix{0.3f};

    float m_envelope = 0;
    float m_gateGain = 1;
    std::vector<float> m_ring;
    int m_writeIndex = 0;
    double m_phase1 = 0;
    double m_phase2 = 1.7;
};

} // namespace quorvane::audio
