#pragma once

#include "core/Models.h"
#include "audio/graph/Tap.h"

#include <array>
#include <mutex>

namespace quorvane {

class LiveState;
class MasterMeterState;
class MixerState;

/// The station's meters and its level watch: the peaks of the four buses for the mixer's
/// meters, the deck side-chain's key peak, the station output's live level and master meter,
/// and when the output last carried sound (what the dead-air watch compares against).
///
/// Thread contract: onBusBlock() and levelsOf() run on the tap worker and take only this
/// object's short lock; everything else is main-thread only.
class StationMeters {
public:
    /// The buses metered, in the mixer's order.
    enum Bus { deckA = 0, deckB = 1, carts = 2, mic = 3 };
    static constexpr int kBusCount = 4;

    struct Levels {
        float level = 0;
        float left = 0;
        float right = 0;
    };

    StationMeters(MixerState& mixer, LiveState& live, MasterMeterState& master);
    StationMeters(const StationMeters&) = delete;
    StationMeters& operator=(const StationMeters&) = delete;

    /// Tap worker: one block of `bus`; its peak joins the bus meter, and the deck side-chain
    /// key when `key` (the bus of the deck keying it). Returns the block's peak.
    float onBusBlock(int bus, const audio::Tap::Block& block, bool key);
    /// Any thread: the whole peak and the left and right peaks of one block of the output.
    static Levels levelsOf(const audio::Tap::Block& block);

    /// The key peak since the last call.
    float takeKeyPeak();
    void clearKeyPeak();
    /// The bus peaks since the last publication, with the live level, to the mixer's meters.
    void publishMixer();
    /// One buffer's left and right peaks to the station meter.
    void feedMaster(float left, float right);

    /// The level watch: one meter buffer's peak, heard through the on-air deck's faders
    /// (`onAirGain`). True when it counts as sound, which moves the time sound was last heard.
    bool watchLevel(float level, float onAirGain, Date t);
    /// One meter buffer's peak to the live level, which holds the highest peak between
    /// publications and falls gently.
    void showLevel(float level, Date t);
    /// When the output last carried sound (or a start counted as such).
    Date lastAudible() const { return m_lastAudible; }
    void markAudible(Date t) { m_lastAudible = t; }

private:
    MixerState& m_mixer;
    LiveState& m_live;
    MasterMeterState& m_master;

    std::mutex m_peakLock;
    std::array<float, kBusCount> m_busPeaks{};
    float m_keyPeak = 0;

    Date m_lastAudible = 0;
    Date m_lastMeterPublish = -1e300;
    float m_meterPeak = 0;
    float m_silenceThreshold = 0.00316f;
    Date m_thresholdRefresh = -1e300;
};

} // namespace quorvane
