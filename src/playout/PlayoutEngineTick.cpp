// The engine's 30 Hz tick: ramps, deck ends, auto advance, dead air and the duckers.

#include "playout/PlayoutEngine.h"

#include "core/Clock.h"
#include "core/HeapPolicy.h"
#include "playout/Deck.h"
#include "playout/NextTrackPreparer.h"
#include "audio/dsp/Equalizer.h"
#include "audio/graph/MixerNode.h"
#include "audio/graph/PlayerNode.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

using PlayoutRules::RampKind;

namespace {
constexpr int kAttempts = 5;
constexpr double kEndedSeconds = 0.03;
constexpr double kUnderReturnMinimum = 3;
constexpr double kResumeRampSeconds = 0.6;
constexpr double kAdvanceMargin = 0.02;
constexpr double kRetrySeconds = 1;
/// The mixer's meters publish every second tick (15 Hz), the deck displays every third (10 Hz).
constexpr int kMixerMeterTicks = 2;
constexpr int kDeckStateTicks = 3;
/// The on-air times shown are refreshed ten times a second.
constexpr double kTimesPublishSeconds = 0.1;
/// How often the tick hands the heap's free pages back.
constexpr double kHeapTrimSeconds = 300;
/// Per tick, the deck side-chain follows a rising key at once (0.6 of the way) and lets go
/// with a time constant of half a second at 30 Hz: 1 - e^(-1/15).
constexpr float kKeyAttack = 0.6f;
constexpr float kKeyRelease = 0.064493f;
/// Below this amount an unkeyed side-chain has let go of the deck.
constexpr float kKeyReleased = 0.01f;
/// A deck display changes only by more than these steps (seconds, share of the file).
constexpr double kElapsedStep = 0.05;
constexpr double kProgressStep = 0.0008;
} // namespace

void PlayoutEngine::tick()
{
    const Date t = now();

    ++m_tickCount;
    if (m_tickCount % kMixerMeterTicks == 0)
        m_meters->publishMixer();
    if (m_tickCount % kDeckStateTicks == 0) {
        updateDeckStates();
        if (!isRunning())
            m_meters->feedMaster(0, 0);
    }

    // Every segment's decoder leaves freed blocks between live ones; now and then their pages go
    // back, so resident memory stays flat over months. A clock set back starts the wait again.
    if (t >= m_nextHeapTrim || m_nextHeapTrim - t > kHeapTrimSeconds) {
        m_nextHeapTrim = t + kHeapTrimSeconds;
        HeapPolicy::giveBackFreePages();
    }

    stepProgramDucker(t);
    updateDeckSidechain();
    runRamps(t);

    for (int i = 0; i < 2; ++i) {
        Deck& deck = m_decks.deck(i);
        if (i == m_decks.onAir() || !deck.isPlaying)
            continue;
        if (!m_ramps.isFadingOut(i) && deck.position() >= deck.endTime() - kEndedSeconds)
            m_decks.stop(i);
    }

    Q_EMIT ticked(t);
    // After the Auto DJ's own tick, which may have changed what comes next.
    m_nextTrack->expect(m_hooks.peekNextTrack ? m_hooks.peekNextTrack() : std::nullopt);

    if (!m_isPlaying || !m_decks.onAirDeck().isPlaying)
        return;
    const int d = m_decks.onAir();
    Deck& deck = m_decks.deck(d);
    const double pos = deck.position();
    const double remaining = std::max(0.0, deck.endTime() - pos);

    if (t - m_lastUIPublish >= kTimesPublishSeconds) {
        m_lastUIPublish = t;
        m_live->setTimes(std::max(0.0, pos - deck.startOffset()), remaining);
    }

    if (m_underDeck && *m_underDeck != d) {
        const int u = *m_underDeck;
        const Deck& under = m_decks.deck(u);
        if (under.isPlaying && under.endTime() - under.position() > kUnderReturnMinimum) {
            if (remaining > kEndedSeconds)
                return;
            m_decks.stop(d);
            resumeUnderDeck(u);
            return;
        }
    }

    if (m_ramps.hasFadeOut())
        return;

    std::optional<Transition> coming = m_hooks.peekTransition ? m_hooks.peekTransition() : std::nullopt;
    const double lead = leadTime(d, coming.value_or(Transition::crossfade()));
    if (m_mode == Mode::automatic && remaining <= lead + kAdvanceMargin && t >= m_retryAfter) {
        if (!tryNextItems(false))
            m_retryAfter = t + kRetrySeconds;
    }

    if (m_decks.onAir() == d && remaining <= kEndedSeconds) {
        m_decks.stop(d);
        setPlaying(false);
        setNowPlaying(std::nullopt);
        m_live->setTimes(0, 0);
        return;
    }

    const double limit = PlayoutRules::deadAirLimit(m_settings.deadAirSeconds);
    if (t - m_meters->lastAudible() > limit) {
        setDeadAir(true);
        if (m_mode != Mode::automatic)
            return;
        setStatus(QStringLiteral("Dead air detected — skipped to next track"));
        m_meters->markAudible(t);
        if (!tryNextItems(true))
            stop(0);
    }
}

bool PlayoutEngine::tryNextItems(bool withCut)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!m_hooks.nextItemProvider)
            return false;
        const auto item = m_hooks.nextItemProvider();
        if (!item)
            return false;
        if (startTrack(item->first, withCut ? Transition::cut() : item->second))
            return true;
    }
    return false;
}

void PlayoutEngine::resumeUnderDeck(int u)
{
    // The ramp goes in before the side-chain ends, so the song rises from the level it was
    // held at instead of jumping to full volume first.
    m_ramps.dropRampsOf(u);
    m_ramps.rampDeck(u, RampKind::duck, m_decks.deck(u).player()->volume(), 1, now(), kResumeRampSeconds);
    endDeckSidechain();
    m_underDeck.reset();
    m_decks.setOnAir(u);
    if (const auto& track = m_decks.deck(u).track()) {
        setNowPlaying(*track);
        Q_EMIT songResumed(*track);
    }
}

void PlayoutEngine::updateDeckStates()
{
    for (int i = 0; i < 2; ++i) {
        const Deck& deck = m_decks.deck(i);
        DeckState& state = *m_deckStates[size_t(i)];
        if (state.isPlaying() != deck.isPlaying)
            state.setPlaying(deck.isPlaying);
        const bool onAir = i == m_decks.onAir() && m_isPlaying;
        if (state.isOnAir() != onAir)
            state.setOnAir(onAir);
        if (!deck.isPlaying || !deck.track())
            continue;
        const double pos = deck.position();
        const double elapsed = std::max(0.0, pos - deck.startOffset());
        if (std::abs(elapsed - state.elapsed()) > kElapsedStep)
            state.setElapsed(elapsed);
        const double length = std::max(0.0, deck.segmentLength());
        if (length != state.length())
            state.setLength(length);
        const double duration = deck.track()->duration;
        const double progress = duration > 0 ? std::min(1.0, pos / duration) : 0;
        if (std::abs(progress - state.progress()) > kProgressStep)
            state.setProgress(progress);
    }
}

// ---- ducking

void PlayoutEngine::stepProgramDucker(Date t)
{
    float key = 0;
    const bool sidechain = m_ducker.sidechainActive();
    if (sidechain) {
        std::lock_guard lock(m_sidechainLock);
        key = m_sidechainVoicePeak;
        m_sidechainVoicePeak = 0;
    }
    m_ducker.step(t, key);
    m_programMixer->setVolume(m_ducker.programVolume());
    if (sidechain) {
        for (int i = 0; i < 3; ++i) {
            audio::Equalizer::Band band = m_sidechainBands->band(i);
            if (band.gain != m_ducker.bandGainsDB()[size_t(i)]) {
                band.gain = m_ducker.bandGainsDB()[size_t(i)];
                m_sidechainBands->setBand(i, band);
            }
        }
    }
}

void PlayoutEngine::updateDeckSidechain()
{
    if (!m_scDucked)
        return;
    const float keyPeak = m_meters->takeKeyPeak();
    const int keyIndex = m_scKeyIndex.load(std::memory_order_relaxed);
    const bool keyActive = keyIndex >= 0 && m_decks.deck(keyIndex).isPlaying;
    const float k = keyActive ? std::clamp(PlayoutRules::keyLevel(keyPeak), 0.0f, 1.0f) : 0.0f;
    m_scAmount += (k - m_scAmount) * (k > m_scAmount ? kKeyAttack : kKeyRelease);

    const float level = PlayoutRules::duckLevel(m_settings.duckLevel);
    const int ducked = *m_scDucked;
    Deck& deck = m_decks.deck(ducked);
    if (deck.isPlaying && !m_ramps.hasRamp(ducked))
        deck.player()->setVolume(1 - (1 - level) * m_scAmount);
    if (!deck.isPlaying || (!keyActive && m_scAmount < kKeyReleased))
        endDeckSidechain();
}

void PlayoutEngine::endDeckSidechain()
{
    if (m_scDucked) {
        const int ducked = *m_scDucked;
        Deck& deck = m_decks.deck(ducked);
        if (deck.isPlaying && !m_ramps.hasRamp(ducked))
            deck.player()->setVolume(1);
    }
    m_scDucked.reset();
    m_scKeyIndex.store(-1, std::memory_order_relaxed);
    m_scAmount = 0;
}

} // namespace quorvane
