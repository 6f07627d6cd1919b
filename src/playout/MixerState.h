#pragma once

#include <QObject>

#include <array>
#include <functional>

namespace quorvane {

/// The five faders of the station mixer; the value indexes the arrays and ends the keys
/// "mixer.gain.N" and "mixer.mute.N".
enum class MixerChannel { deckA = 0, deckB = 1, carts = 2, mic = 3, master = 4 };
inline constexpr int kMixerChannelCount = 5;
inline constexpr MixerChannel kAllMixerChannels[kMixerChannelCount] = {
    MixerChannel::deckA, MixerChannel::deckB, MixerChannel::carts, MixerChannel::mic, MixerChannel::master};

/// The station-wide playout values on the mixer's PLAYOUT faders: crossfade and hard-trigger
/// fade (s), duck level (0…1), silence threshold (dB) and dead-air time (s).
enum class PlayoutValue { crossfade, hardFade, duckLevel, silenceDB, deadAir };
inline constexpr int kPlayoutValueCount = 5;

/// The fader gains (dB, -60…0), mutes and meters of the five mixer channels, and the playout
/// values beside them. Gains, mutes and values are saved in the user defaults at every
/// change; the engine, the Auto DJ and the importer read the values from there. Main thread.
class MixerState : public QObject {
    Q_OBJECT
public:
    static constexpr float kMinDB = -60;
    static constexpr float kMaxDB = 0;

    /// Reads the saved gains (clamped to -60…0 dB, so a hand-edited file cannot boost) and mutes.
    explicit MixerState(QObject* parent = nullptr);

    const std::array<float, kMixerChannelCount>& gainsDB() const { return m_gainsDB; }
    const std::array<bool, kMixerChannelCount>& muted() const { return m_muted; }
    /// Meter values 0…1.
    const std::array<float, kMixerChannelCount>& levels() const { return m_levels; }

    float gainDB(MixerChannel c) const { return m_gainsDB[int(c)]; }
    bool isMuted(MixerChannel c) const { return m_muted[int(c)]; }

    /// Clamps to -60…0 dB, saves and announces gainsChanged().
    void setGain(MixerChannel channel, float dB);
    void toggleMute(MixerChannel channel);
    /// The linear gain: 0 when muted or at the bottom of the fader (-59.9 dB or lower).
    float linear(MixerChannel channel) const;
    /// The stored playout value, else its default.
    double playoutValue(PlayoutValue value) const;
    /// Stores a playout value as it is given.
    void setPlayoutValue(PlayoutValue value, double stored);
    /// The user default a playout value is kept in, and its default.
    static QString playoutKey(PlayoutValue value);
    static double playoutDefault(PlayoutValue value);

    /// Feeds linear peaks in channel order; the meters rise at once and fall 18 % per call.
    void publish(const float* peaks, int count);

Q_SIGNALS:
    void gainsChanged();
    void mutedChanged();
    void levelsChanged();
    /// Whoever stored it.
    void playoutValueChanged(PlayoutValue value);

private:
    std::array<float, kMixerChannelCount> m_gainsDB{};
    std::array<bool, kMixerChannelCount> m_muted{};
    std::array<float, kMixerChannelCount> m_levels{};
};

} // namespace quorvane
