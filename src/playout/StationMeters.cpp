/*
 * Keeps the highest peaks seen between two reads. The tap worker raises the bus and key peaks
 * under m_peakLock, and the main thread takes and zeroes them within one hold of that lock, so a
 * peak arriving in between is not lost. The level watch and the live level use no lock, which is
 * why they must stay on the main thread.
 */
#include "playout/StationMeters.h"

#include "playout/LiveState.h"
#include "playout/MasterMeterState.h"
#include "playout/MixerState.h"
#include "playout/PlayoutRules.h"
#include "core/StationDefaults.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvane {

namespace {
/// The silence threshold is read from the settings twice a second.
constexpr double kThresholdRefreshSeconds = 0.5;
/// The live level publishes about 15 times a second and falls by at most 15 % each time.
constexpr double kLevelPublishSeconds = 0.066;
constexpr float kLevelFall = 0.85f;

float peakOf(const float* samples, int frames)
{
    float peak = 0;
    for (int i = 0; i < frames; ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}
} // namespace

StationMeters::StationMeters(MixerState& mixer, LiveState& live, MasterMeterState& master)
    : m_mixer(mixer), m_live(live), m_master(master)
{}

float StationMeters::onBusBlock(int bus, const audio::Tap::Block& block, bool key)
{
    float peak = 0;
    for (int c = 0; c < block.channelCount; ++c)
        peak = std::max(peak, peakOf(block.channels[c], block.frames));
    // The samples are scanned before the lock is taken, so the main thread waits only for a few
    // comparisons.
    std::lock_guard lock(m_peakLock);
    m_busPeaks[size_t(bus)] = std::max(m_busPeaks[size_t(bus)], peak);
    if (key)
        m_keyPeak = std::max(m_keyPeak, peak);
    return peak;
}

StationMeters::Levels StationMeters::levelsOf(const audio::Tap::Block& block)
{
    Levels levels;
    for (int c = 0; c < block.channelCount; ++c) {
        const float p = peakOf(block.channels[c], block.frames);
        levels.level = std::max(levels.level, p);
        if (c == 0)
            levels.left = p;
        if (c == 1)
            levels.right = p;
    }
    // A mono block shows the same peak on both sides; channels past the second count only in
    // level.
    if (block.channelCount == 1)
        levels.right = levels.left;
    return levels;
}

float StationMeters::takeKeyPeak()
{
    std::lock_guard lock(m_peakLock);
    return std::exchange(m_keyPeak, 0.0f);
}

void StationMeters::clearKeyPeak()
{
    std::lock_guard lock(m_peakLock);
    m_keyPeak = 0;
}

void StationMeters::publishMixer()
{
    std::array<float, kBusCount> peaks;
    {
        std::lock_guard lock(m_peakLock);
        peaks = m_busPeaks;
        m_busPeaks = {};
    }
    // The order follows enum Bus, with the live level last; a new bus needs its entry here as
    // well.
    const float levels[kBusCount + 1] = {peaks[0], peaks[1], peaks[2], peaks[3], m_live.level()};
    m_mixer.publish(levels, kBusCount + 1);
}

void StationMeters::feedMaster(float left, float right)
{
    m_master.feed(left, right);
}

bool StationMeters::watchLevel(float level, float onAirGain, Date t)
{
    // m_thresholdRefresh starts at -1e300, so the first call reads the setting at once.
    if (t - m_thresholdRefresh >= kThresholdRefreshSeconds) {
        m_thresholdRefresh = t;
        const double db = settings::silenceThresholdDB.read();
        // Decibels to linear amplitude: -40 dB gives 10^-2 = 0.01.
        m_silenceThreshold = float(std::pow(10.0, db / 20));
    }
    const bool audible = PlayoutRules::isAudible(level, onAirGain, m_silenceThreshold);
    if (audible)
        m_lastAudible = t;
    return audible;
}

void StationMeters::showLevel(float level, Date t)
{
    m_meterPeak = std::max(m_meterPeak, level);
    if (t - m_lastMeterPublish >= kLevelPublishSeconds) {
        m_lastMeterPublish = t;
        // From 0.8 with a steady peak of 0.5 the level shows 0.68, 0.578, then 0.5, since 0.491
        // would be below the peak.
        const float fallen = kLevelFall * m_live.level();
        m_live.setLevel(m_meterPeak > fallen ? m_meterPeak : fallen);
        m_meterPeak = 0;
    }
}

} // namespace quorvane
