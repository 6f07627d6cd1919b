#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace quorvane::demo {

constexpr int kRate = 44100;

/// One mono sound, rendered once and mixed wherever it is needed.
using Mono = std::vector<float>;

/// A stereo piece of audio, two equal-length channels.
struct Stereo {
    Mono left;
    Mono right;

    explicit Stereo(int64_t frames = 0) : left(size_t(frames), 0.0f), right(size_t(frames), 0.0f) {}
    int64_t frames() const { return int64_t(left.size()); }
    /// Adds `sound` from frame `at` on, `gain` loud, panned from -1 (left) to 1 (right) at
    /// equal power; what falls past the end is dropped.
    void mix(const Mono& sound, int64_t at, float gain, float pan = 0);
    /// Adds another stereo piece from frame `at` on.
    void mix(const Stereo& other, int64_t at, float gain = 1);
};

/// A small, fast generator with a fixed seed, so every run makes the same sounds on every
/// machine (the standard library's distributions are not the same everywhere).
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    uint64_t next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1Dull;
    }
    /// Uniform in [0, 1).
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    /// Uniform in [-1, 1).
    float bipolar() { return float(unit() * 2 - 1); }
    /// Uniform in [0, n).
    int below(int n) { return int(unit() * n); }

private:
    uint64_t m_state;
};

inline double midiHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}
inline float dbGain(double db)
{
    return float(std::pow(10.0, db / 20.0));
}
inline int64_t framesOf(double seconds)
{
    return int64_t(std::llround(seconds * kRate));
}

} // namespace quorvane::demo
