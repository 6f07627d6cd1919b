#pragma once

#include "playout/DeckPair.h"
#include "playout/DeckState.h"
#include "playout/LiveState.h"
#include "playout/MasterMeterState.h"
#include "playout/MixerState.h"
#include "playout/OutputChoice.h"
#include "core/Models.h"
#include "playout/PlayoutHooks.h"
#include "playout/PlayoutRules.h"
#include "playout/PlayoutSettings.h"
#include "playout/ProgramDucker.h"
#include "playout/RampList.h"
#include "playout/StationBuses.h"
#include "playout/StationFXChain.h"
#include "playout/StationMeters.h"
#include "playout/StationOutput.h"
#include "audio/graph/Tap.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

namespace audio {
class EffectNode;
class Equalizer;
class Graph;
class MixerNode;
class PlayerNode;
class SoundServer;
} // namespace audio

class MicPath;
class NextTrackPreparer;
class PcmFanOut;
class UserDefaults;

/// The one object that makes sound on the station output. It owns the station graph: two
/// decks into a programme mixer, the voice-band side-chain EQ, a post mix where the cart bus
/// joins, the station effects, the main mixer and the microphone path. A 30 Hz tick on the
/// main thread drives everything that plays: ramps (the decks' and the carts' fades), deck
/// ends, auto advance through the Auto DJ's hooks, dead air, the duckers and the published
/// state. What is not the decks' it hands to parts of its own: StationOutput clocks the graph
/// and recovers from a lost device, StationMeters keeps the meters and the level watch,
/// PcmFanOut feeds the PCM subscribers, MicPath carries the microphone to the air or only
/// to the stream, RampList holds the volume ramps the tick steps, DeckPair keeps the two
/// decks' transport and which of them is on air.
///
/// Thread contract: everything is main-thread only, except the PCM subscriber lists, the
/// side-chain key and the output rate, each named as callable from any thread. Tap work runs
/// on the graph's tap worker and touches only fields behind its own short locks; each PCM
/// subscriber runs on a thread of its own. The next track is read ahead, and the decks'
/// finished segments freed, on the NextTrackPreparer's worker.
class PlayoutEngine : public QObject, public OutputChoice {
    Q_OBJECT
public:
    enum class Mode { manual = 0, automatic = 1 };

    static constexpr int kTickHz = 30;
    static constexpr int kMeterTapFrames = 2048;
    static constexpr int kBusTapFrames = 1024;
    static constexpr int kProgramTapFrames = 512;
    static constexpr int kMicRingFrames = 65536;

    /// A device the station output can play on, as the output picker lists it.
    struct OutputDeviceChoice {
        /// The description the system shows ("Built-in Audio Analog Stereo").
        QString name;
        /// Its persistent sound-server name, what setOutputDevice() takes.
        QString uid;
    };

    /// Makes the output that clocks the graph for a device (its sound-server name; empty =
    /// the default), not yet started.
    using OutputFactory = StationOutput::Factory;

    struct Options {
        /// Null: the sound server's sinks, and the null output when there is no server or the
        /// sink won't play. Tests and offline jobs bring their own.
        OutputFactory makeOutput;
        /// The process's connection to the sound server, which the station root makes and
        /// shares with every graph; null: the engine makes one of its own when it first needs
        /// sound (an engine outside a station).
        audio::SoundServer* soundServer = nullptr;
        /// Tests leave the timer off and call tick() by hand.
        bool startTimer = true;
        double sampleRate = 48000;
        /// Where the engine reads its settings and hears them change; null: the process-wide
        /// defaults. Must outlive the engine.
        UserDefaults* defaults = nullptr;

        /// For tests and offline jobs: no timer, and an output that renders only when
        /// renderOffline() asks.
        static Options offline(double sampleRate = 48000);
        /// For tests and tools that run in real time without a sound device: no timer, and
        /// the null output, paced by the clock.
        static Options nullOutput();
    };

    PlayoutEngine();
    explicit PlayoutEngine(Options options, QObject* parent = nullptr);
    ~PlayoutEngine() override;

    // ---- published state
    const std::optional<Track>& nowPlaying() const { return m_nowPlaying; }
    bool isPlaying() const { return m_isPlaying; }
    Mode mode() const { return m_mode; }
    /// Written only by the Auto DJ's AUTO/MANUAL switch.
    void setMode(Mode mode);
    bool deadAir() const { return m_deadAir; }
    /// The one operator-facing message line, shared with the Auto DJ, carts and transport.
    /// A track's start clears it to the output note, so that note stays while it holds.
    const QString& status() const { return m_status; }
    void setStatus(const QString& text);
    /// Why the station plays nowhere while that holds (no sound server runs, the device was
    /// refused), in the words of the start that fell back to the null output, whose meters
    /// and streams run on as if on air; empty while a device plays the station.
    const QString& outputNote() const { return m_outputNote; }
    /// The chosen station output device (its sound-server name); empty = the default.
    const QString& outputDevice() const { return m_output->outputDevice(); }
    /// The sink the station plays to now (its sound-server name); empty = the server's default.
    const QString& airDevice() const { return m_output->airDevice(); }

    MixerState& mixer() { return *m_mixer; }
    const MixerState& mixer() const { return *m_mixer; }
    const DeckState& deckState(int index) const { return *m_deckStates[size_t(index)]; }
    LiveState& live() { return *m_live; }
    MasterMeterState& master() { return *m_master; }
    StationFXChain& stationFX() { return m_stationFX; }
    const ProgramDucker& programDucker() const { return m_ducker; }
    /// The graph and buses the carts and the live microphone add their nodes to.
    StationBuses& stationBuses() { return m_buses; }
    /// The graph's sample rate; any thread.
    double outputSampleRate() const { return m_outputRate.load(std::memory_order_relaxed); }

    // ---- Auto DJ hooks, set together at start-up and holding the Auto DJ weakly
    /// Replaces all the hooks; whatever was held before is released.
    void setHooks(PlayoutHooks hooks) { m_hooks = std::move(hooks); }
    const PlayoutHooks& hooks() const { return m_hooks; }

    // ---- transport
    /// Starts the audio output when it is not running; a failure goes to the status line and
    /// leaves it stopped (the next call tries again). True when it runs.
    bool ensureRunning();
    bool isRunning() const;
    /// Loads the idle deck with the track's segment and starts it against the deck on air.
    /// False when the output could not start or the file is unreadable; the deck on air
    /// then plays on as it was. The track the hooks announced as next was read ahead on a
    /// worker, so its start only hands that over; any other track is opened and read here.
    bool startTrack(const Track& track, const Transition& transition);
    /// Stops every playing deck, at once below 0.05 s, else with a fade of that length.
    void stop(double fadeOutSeconds);
    /// Pauses the playing decks under a pausing cart, and brings them back.
    void pauseProgram();
    void resumeProgram();
    /// A copy of the song on air that starts where it is now, when at least
    /// `minimumRemaining` seconds are left.
    std::optional<Track> resumeSnapshot(double minimumRemaining) const;
    /// Seconds before the end of `deck`'s segment at which the next item must start.
    double leadTime(int deck, const Transition& transition) const;
    /// Copies the five faders onto the graph.
    void applyMixer();

    // ---- ducking: the carts and the live microphone ask for these
    /// What can key the programme side-chain.
    enum class SidechainSource { mic, cart };
    /// `source` keys the side-chain, or stops keying it. The side-chain runs while either
    /// source keys it; when neither does, the key is dropped at once.
    void setSidechainSource(SidechainSource source, bool on);
    /// The live microphone keys the programme side-chain.
    bool micSidechain() const { return m_micSidechain; }
    /// The cart bus keys the programme side-chain (read by the cart bus tap).
    bool cartSidechain() const { return m_cartSidechain.load(std::memory_order_relaxed); }
    /// The level ducking carts hold the programme at, clamped to 0…1; 1 = no duck.
    void setCartDuck(float level);
    /// The side-chain's depth, voice-band cut and release, as the live microphone sets them.
    void setSidechainShape(float depthDB, float bandCutDB, double releaseSeconds);
    /// Raises the programme side-chain key to `peak` (running maximum); any thread.
    void raiseSidechainKey(float peak);

    // ---- cart fades, stepped by the tick with the decks' ramps
    /// Raises a cart player from silence to full volume over `seconds` on the decks' fade-in
    /// curve, in place of any fade it had. The player stays in the graph while it fades.
    void fadeInCart(audio::PlayerNode& player, double seconds);
    /// Ends the player's fade where it stands; harmless when it has none.
    void cancelCartFade(const audio::PlayerNode& player);

    // ---- microphone
    bool micMonitor() const;
    /// True: the voice is heard on the station output; false: only the stream carries it.
    void setMicMonitor(bool monitored);

    // ---- PCM fan-out; any thread
    // A subscriber runs on a thread of its own, fed from the tap through a ring of its own;
    // one that falls behind loses audio, never the meters'. The block is valid only during
    // the call.
    /// Every 2048-frame block of the main mixer, with the voice added while it is not
    /// monitored: the stream encoders. While any subscriber exists the graph keeps running.
    audio::Tap::Token addPcmSubscriber(audio::Tap::Callback callback);
    void removePcmSubscriber(audio::Tap::Token token);
    bool hasPcmSubscribers() const;
    /// Every 512-frame block after the station effects: the headphone output.
    audio::Tap::Token addProgramSubscriber(audio::Tap::Callback callback);
    void removeProgramSubscriber(audio::Tap::Token token);

    // ---- output device
    /// Restarts the output on `device` (empty: the device it has), resuming the song on air
    /// with a cut; `remember` saves the choice as "stationOutputUID".
    void setOutputDevice(const QString& device, bool remember) override;
    /// The sound server's outputs in its order, asked afresh (a device plugged in since shows);
    /// empty while no sound server runs.
    std::vector<OutputDeviceChoice> outputDevices() const;
    /// The UID of the sound server's default output; empty for none.
    QString defaultOutputDevice() const;
    /// Routes the station to `device` without saving it; nothing happens when it already plays there.
    void routeAir(const QString& device);
    /// The output stopped under us (device gone, format changed): restart and resume.
    void handleConfigurationChange();

    /// One 1/30 s step. The timer calls it; tests call it by hand with a simulated clock.
    void tick();
    /// The track the hooks announce as next has been read ahead and waits for its start.
    bool nextTrackReady() const;
    /// The most frames of voice the stream may lag the music by: a quarter second plus one
    /// block, but never more than the ring holds less one block (at high rates a quarter
    /// second would reach past the ring into voice already overwritten).
    static int64_t streamVoiceMaxLag(double sampleRate, int64_t blockFrames);

    /// Main thread: one meter buffer's peak (silence watch and the live level).
    void handleLevel(float level);

    /// With an offline output (tests, offline jobs): renders `frames` frames, delivers every
    /// complete tap block to the engine's own taps (the PCM subscribers get theirs on their
    /// own threads) and returns the frames, one list per channel. Empty otherwise.
    std::vector<std::vector<float>> renderOffline(int64_t frames);

Q_SIGNALS:
    void nowPlayingChanged();
    void isPlayingChanged();
    void modeChanged();
    void deadAirChanged();
    void statusChanged();
    void outputDeviceChanged();
    void outputNoteChanged();
    /// The output was stopped and started again (a device change, or a new output device):
    /// whoever added sound to the graph checks that it still plays.
    void outputRestarted();
    /// A track took the air, from inside every successful startTrack() (after the
    /// now-playing change), before the call returns.
    void trackStarted(const Track& track);
    /// Every engine tick (30 Hz), after the ramps and before the auto advance.
    void ticked(Date now);
    /// A song that waited under an item took the air again.
    void songResumed(const Track& track);

private:
    friend class StationBuses;

    void buildGraph();
    /// Takes the output's note after anything that may have replaced the output.
    void followOutputNote();
    void installTaps();
    void setNowPlaying(const std::optional<Track>& track);
    void setPlaying(bool playing);
    void setDeadAir(bool on);
    /// Steps the ramps and stops the decks whose fade-out ended.
    void runRamps(Date now);
    void updateDeckStates();
    void updateDeckSidechain();
    void endDeckSidechain();
    void stepProgramDucker(Date now);
    /// Drops the key (both sources went off); any thread.
    void resetSidechainKey();
    bool tryNextItems(bool withCut);
    void resumeUnderDeck(int u);
    std::optional<Track> snapshotForRestart(bool useShownElapsed) const;
    void stopAllDecks();
    /// A fresh output on the air device; false when it won't start (the graph then still
    /// runs on the null output while anything subscribes to its PCM).
    bool restartOutput(QString* error);
    bool resumeAfterRestart(const Track& snapshot, bool wasPaused);
    void onMeterBlock(const audio::Tap::Block& block);
    void onBusBlock(int bus, const audio::Tap::Block& block);
    void onProgramBlock(const audio::Tap::Block& block);
    double crossfadeDefault() const;
    float onAirDeckGain() const;

    Options m_options;
    PlayoutSettings m_settings;
    PlayoutHooks m_hooks;
    StationBuses m_buses{*this};
    bool m_micSidechain = false;
    std::unique_ptr<audio::Graph> m_graph;
    /// Declared after the graph it clocks, so it stops before the graph goes.
    std::unique_ptr<StationOutput> m_output;
    std::atomic<double> m_outputRate{48000};

    audio::MixerNode* m_programMixer = nullptr;
    audio::EffectNode* m_sidechainEQ = nullptr;
    audio::Equalizer* m_sidechainBands = nullptr;
    std::array<audio::MixerNode*, 2> m_deckBuses{};
    audio::MixerNode* m_cartBus = nullptr;
    audio::MixerNode* m_postMix = nullptr;
    StationFXChain m_stationFX;
    std::unique_ptr<MicPath> m_micPath;

    std::unique_ptr<MixerState> m_mixer;
    std::array<std::unique_ptr<DeckState>, 2> m_deckStates;
    std::unique_ptr<LiveState> m_live;
    std::unique_ptr<MasterMeterState> m_master;
    std::unique_ptr<StationMeters> m_meters;
    int64_t m_tickCount = 0;
    /// When the tick next hands the heap's free pages back.
    Date m_nextHeapTrim = 0;

    std::optional<Track> m_nowPlaying;
    bool m_isPlaying = false;
    Mode m_mode = Mode::manual;
    bool m_deadAir = false;
    QString m_status;
    QString m_outputNote;

    DeckPair m_decks;
    /// The track the hooks say comes next, read ahead so that its start reads nothing.
    std::unique_ptr<NextTrackPreparer> m_nextTrack;
    RampList m_ramps;
    Date m_retryAfter = -1e300;
    QTimer m_timer;

    ProgramDucker m_ducker;
    std::mutex m_sidechainLock;
    float m_sidechainVoicePeak = 0;
    std::atomic<bool> m_cartSidechain{false};

    Date m_lastUIPublish = -1e300;

    std::optional<int> m_scDucked;
    std::atomic<int> m_scKeyIndex{-1};
    float m_scAmount = 0;
    std::optional<int> m_underDeck;

    std::unique_ptr<PcmFanOut> m_pcmSubscribers;
    std::unique_ptr<PcmFanOut> m_programSubscribers;
    std::vector<audio::Tap*> m_taps;
};

} // namespace quorvane
