/*
 * Builds the station's audio graph and runs its two decks: a start loads the idle deck, hands over
 * from the playing one by the transition asked for, and puts the new deck on air. Ramps and
 * sidechain state set up at the start carry the overlap on afterwards, and runRamps() stops the
 * decks the ramps report. Gains flow from the mixer state into the graph's nodes through
 * applyMixer(), on every gain or mute change. The output is started on demand by ensureRunning(),
 * and a failed start ends up on the status line.
 */
#include "playout/PlayoutEngine.h"

#include "core/Clock.h"
#include "playout/Deck.h"
#include "playout/MicPath.h"
#include "playout/NextTrackPreparer.h"
#include "playout/PcmFanOut.h"
#include "core/UserDefaults.h"
#include "audio/device/NullOutput.h"
#include "audio/device/OfflineOutput.h"
#include "audio/dsp/Equalizer.h"
#include "audio/graph/DecodeAhead.h"
#include "audio/graph/EffectNode.h"
#include "audio/graph/Graph.h"
#include "audio/graph/MixerNode.h"
#include "audio/graph/PlayerNode.h"
#include "audio/rt/RealtimeScheduling.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace quorvane {

using PlayoutRules::RampKind;

namespace {
/// A duck item lowers the song on air over this long.
constexpr double kDuckRampSeconds = 0.4;
// In frames for each subscriber: at 48 kHz, 65536 frames are about 1.37 s and 16384 about 0.34 s.
constexpr int64_t kStreamRingFrames = 65536;
constexpr int64_t kProgramRingFrames = 16384;

PlayoutEngine::Options defaultOptions()
{
    return {};
}
} // namespace

PlayoutEngine::Options PlayoutEngine::Options::offline(double sampleRate)
{
    Options options;
    // Without the timer nothing ticks by itself, so whoever renders has to drive the engine.
    options.startTimer = false;
    options.sampleRate = sampleRate;
    options.makeOutput = [](audio::Graph& g, const QString&) {
        return std::unique_ptr<audio::Output>(std::make_unique<audio::OfflineOutput>(g));
    };
    return options;
}

PlayoutEngine::Options PlayoutEngine::Options::nullOutput()
{
    Options options;
    options.startTimer = false;
    options.makeOutput = [](audio::Graph& g, const QString&) {
        return std::unique_ptr<audio::Output>(std::make_unique<audio::NullOutput>(g));
    };
    return options;
}

PlayoutEngine::PlayoutEngine() : PlayoutEngine(defaultOptions()) {}

PlayoutEngine::PlayoutEngine(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    UserDefaults& defaults = m_options.defaults ? *m_options.defaults : UserDefaults::standard();
    m_settings = PlayoutSettings::read(defaults);
    // Transitions read the cached m_settings and not the store, so a change to a key it depends on
    // has to read it afresh. Other keys are ignored.
    connect(&defaults, &UserDefaults::changed, this, [this, &defaults](const QString& key) {
        if (PlayoutSettings::readsKey(key))
            m_settings = PlayoutSettings::read(defaults);
    });
    m_graph = std::make_unique<audio::Graph>(m_options.sampleRate, 2, 256);
    // Each stream encoder may fall over a second behind before it loses audio; the
    // headphones, which want it at once, a third of a second.
    m_pcmSubscribers = std::make_unique<PcmFanOut>(m_graph->channels(), kMeterTapFrames, kStreamRingFrames);
    m_programSubscribers =
        std::make_unique<PcmFanOut>(m_graph->channels(), kProgramTapFrames, kProgramRingFrames);
    m_outputRate.store(m_graph->sampleRate(), std::memory_order_relaxed);
    m_output = std::make_unique<StationOutput>(*m_graph, m_options.makeOutput, m_options.soundServer);
    m_output->setFailureHandler([this] { handleConfigurationChange(); });
    // An ordinary user is often refused real-time priority, and the output then breaks up
    // sooner on a busy machine: the operator learns once, with what would grant it.
    audio::RealtimeScheduling::setRefusalHandler([self = QPointer<PlayoutEngine>(this)] {
        // The handler is set for the process and not for this engine, so it may be called after
        // the engine is gone; the QPointer is null by then.
        if (self)
            self->setStatus(QStringLiteral("The audio runs without real-time priority and may break up while "
                                           "the machine is busy. ") +
                            audio::RealtimeScheduling::howToGrant());
    });

    m_mixer = std::make_unique<MixerState>();
    for (auto& state : m_deckStates)
        state = std::make_unique<DeckState>();
    m_live = std::make_unique<LiveState>();
    m_master = std::make_unique<MasterMeterState>();
    m_meters = std::make_unique<StationMeters>(*m_mixer, *m_live, *m_master);
    m_meters->markAudible(now());

    // The order matters: the taps and applyMixer() need the nodes and the mic path that
    // buildGraph() makes, and the meters above need the three state objects they are given.
    buildGraph();
    installTaps();
    connect(m_mixer.get(), &MixerState::gainsChanged, this, &PlayoutEngine::applyMixer);
    connect(m_mixer.get(), &MixerState::mutedChanged, this, &PlayoutEngine::applyMixer);
    applyMixer();

    m_timer.setTimerType(Qt::PreciseTimer);
    // The interval is in whole milliseconds, so a rate of 30 would give 33.
    m_timer.setInterval(1000 / kTickHz);
    connect(&m_timer, &QTimer::timeout, this, &PlayoutEngine::tick);
    if (m_options.startTimer)
        m_timer.start();
}

PlayoutEngine::~PlayoutEngine()
{
    // No render and no tap worker may run once the members start going away.
    m_timer.stop();
    // The output was made on the graph, so it goes first. The deck players' disposers point at
    // m_nextTrack, which is still alive while the graph is taken down.
    m_output.reset();
    m_graph.reset();
}

// A deck runs from its player through its bus, the program mixer, the sidechain equalizer, the
// post mix and the station effects into the main mixer. Carts join at the post mix, past the
// equalizer, so its bands never touch them. The mic path connects itself straight to the main
// mixer and so passes neither the equalizer nor the effects.
void PlayoutEngine::buildGraph()
{
    audio::Graph& g = *m_graph;
    m_programMixer = g.add<audio::MixerNode>();
    auto bands = std::make_unique<audio::Equalizer>(3);
    for (int i = 0; i < 3; ++i)
        bands->setBand(i, {audio::FilterType::parametric, ProgramDucker::kBandFreqs[size_t(i)],
                           ProgramDucker::kBandOctaves[size_t(i)], 0, false});
    // Kept as a plain pointer because the next line moves the ownership into the effect node; it
    // is valid only as long as that node is.
    m_sidechainBands = bands.get();
    m_sidechainEQ = g.add<audio::EffectNode>(std::move(bands));
    m_postMix = g.add<audio::MixerNode>();
    g.connect(m_programMixer, m_sidechainEQ);
    g.connect(m_sidechainEQ, m_postMix);

    m_stationFX.attach(g);
    g.connect(m_postMix, m_stationFX.input());
    g.connect(m_stationFX.output(), g.mainMixer());

    for (auto& bus : m_deckBuses) {
        bus = g.add<audio::MixerNode>();
        g.connect(bus, m_programMixer);
    }
    m_cartBus = g.add<audio::MixerNode>();
    m_micPath = std::make_unique<MicPath>(g, kMeterTapFrames);
    g.connect(m_cartBus, m_postMix);

    // Made before the players, since each one's disposer captures a plain pointer to it. It must
    // therefore outlive their last finished segment.
    m_nextTrack = std::make_unique<NextTrackPreparer>(g.sampleRate(), g.channels());
    for (int i = 0; i < 2; ++i) {
        auto* player = g.add<audio::PlayerNode>();
        g.connect(player, m_deckBuses[size_t(i)]);
        player->setDisposer([next = m_nextTrack.get()](std::unique_ptr<audio::DecodeAhead> done) {
            next->dispose(std::move(done));
        });
        m_decks.place(i, player, g.sampleRate());
    }
}

void PlayoutEngine::applyMixer()
{
    // Mutes need no handling of their own here, as linear() gives 0 for a muted channel.
    m_deckBuses[0]->setVolume(m_mixer->linear(MixerChannel::deckA));
    m_deckBuses[1]->setVolume(m_mixer->linear(MixerChannel::deckB));
    m_cartBus->setVolume(m_mixer->linear(MixerChannel::carts));
    m_graph->mainMixer()->setVolume(m_mixer->linear(MixerChannel::master));
    m_micPath->applyMixer(*m_mixer);
}

// ---- published state

void PlayoutEngine::setMode(Mode mode)
{
    // An unchanged mode is not announced, unlike in the setters below, which signal on each call.
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}

void PlayoutEngine::setStatus(const QString& text)
{
    m_status = text;
    Q_EMIT statusChanged();
}

void PlayoutEngine::setNowPlaying(const std::optional<Track>& track)
{
    m_nowPlaying = track;
    Q_EMIT nowPlayingChanged();
}

void PlayoutEngine::setPlaying(bool playing)
{
    m_isPlaying = playing;
    Q_EMIT isPlayingChanged();
}

void PlayoutEngine::setDeadAir(bool on)
{
    m_deadAir = on;
    Q_EMIT deadAirChanged();
}

// ---- the output

bool PlayoutEngine::nextTrackReady() const
{
    return m_nextTrack->isReady();
}

bool PlayoutEngine::isRunning() const
{
    return m_output->isRunning();
}

bool PlayoutEngine::ensureRunning()
{
    if (isRunning())
        return true;
    QString error;
    QString note;
    const bool started = m_output->start(&error, &note);
    // Followed before the result is looked at, so the output's note is up to date after a failed
    // start too. A note from the start is shown even on success, while a failure then replaces it
    // with the error.
    followOutputNote();
    if (!note.isEmpty())
        setStatus(note);
    if (started)
        return true;
    setStatus("Audio engine failed: " + error);
    return false;
}

void PlayoutEngine::followOutputNote()
{
    if (m_output->silentNote() == m_outputNote)
        return;
    // A status line still showing the old note shows the new one (empty: the station plays).
    const bool shown = !m_outputNote.isEmpty() && m_status == m_outputNote;
    // The comparison above has to come before this line, as it needs the old note. A status line
    // showing some other message is left alone.
    m_outputNote = m_output->silentNote();
    Q_EMIT outputNoteChanged();
    if (shown)
        setStatus(m_outputNote);
}

std::vector<std::vector<float>> PlayoutEngine::renderOffline(int64_t frames)
{
    return m_output->renderOffline(frames);
}

// ---- decks and ramps

void PlayoutEngine::fadeInCart(audio::PlayerNode& player, double seconds)
{
    m_ramps.fadeInCart(player, now(), seconds);
}

void PlayoutEngine::cancelCartFade(const audio::PlayerNode& player)
{
    m_ramps.cancelCartFade(player);
}

void PlayoutEngine::runRamps(Date t)
{
    // The ramps do not stop a deck themselves: run() steps them to `t`, asks for the players
    // through the callback and returns the decks to stop.
    for (int deck : m_ramps.run(t, [this](int i) { return m_decks.deck(i).player(); }))
        m_decks.stop(deck);
}

double PlayoutEngine::crossfadeDefault() const
{
    return m_settings.crossfadeSeconds;
}

double PlayoutEngine::leadTime(int deck, const Transition& transition) const
{
    return PlayoutRules::leadTime(m_decks.deck(deck).segmentLength(), transition, crossfadeDefault());
}

// ---- track start and transitions

bool PlayoutEngine::startTrack(const Track& track, const Transition& transition)
{
    // A player cannot play on a stopped output: give up before touching either deck, and
    // leave the output's failure on the status line.
    if (!ensureRunning())
        return false;

    const int oldIndex = m_decks.onAir();
    const int newIndex = m_decks.idle();
    Deck& oldDeck = m_decks.deck(oldIndex);
    Deck& newDeck = m_decks.deck(newIndex);

    // Ramps left from an earlier transition go first, or they would keep moving the volume of a
    // deck that is about to get a new role.
    m_ramps.dropRampsOf(oldIndex);
    m_ramps.dropRampsOf(newIndex);
    m_decks.stop(newIndex);
    // Whatever overlap was running ends here; the transition below sets m_underDeck again if the
    // old deck plays on beneath the new one.
    endDeckSidechain();
    m_underDeck.reset();

    QString error;
    // Null when another track was expected, and the deck then opens the file itself. A read still
    // under way is waited for.
    auto readAhead = m_nextTrack->take(track);
    const bool loaded =
        readAhead ? newDeck.load(track, std::move(readAhead), &error) : newDeck.load(track, &error);
    // On failure the old deck plays on and stays on air, though its ramps and any overlap state
    // are already gone. The caller learns from the result that nothing started.
    if (!loaded) {
        setStatus(QStringLiteral("Skipped “%1” — file missing or unreadable").arg(track.title));
        return false;
    }

    DeckState& state = *m_deckStates[size_t(newIndex)];
    state.setTrack(track);
    state.setLength(std::max(0.0, newDeck.segmentLength()));
    state.setElapsed(0);
    // Progress is a share of the whole track, not of the segment: a cue-in at 10 s of 200 s starts
    // at 0.05. An unknown duration gives 0 and avoids the division.
    state.setProgress(track.duration > 0 ? std::max(0.0, track.cueIn) / track.duration : 0);

    const Date t = now();
    // Stays 1 unless a fade-in ramp is set up below; the deck then starts at 0, so it is not heard
    // at full volume before the ramp's first step.
    float startVolume = 1;
    const bool oldPlaying = oldDeck.isPlaying;
    switch (transition.kind) {
    case Transition::Kind::crossfade:
        if (oldPlaying) {
            const double lead = leadTime(oldIndex, transition);
            // With a lead of 0.05 s or less the crossfade becomes a cut: the old deck stops and
            // the new one starts at full volume.
            if (lead > 0.05) {
                const double d = PlayoutRules::crossfadeLength(lead, std::max(0.0, newDeck.segmentLength()),
                                                               oldDeck.endTime() - oldDeck.position());
                // Both ramps share the start and the length, so one ends as the other does. The
                // fade-out begins at the volume the deck has now, which may be below 1 after a
                // duck, and so makes no jump.
                m_ramps.rampDeck(oldIndex, RampKind::fadeOut, oldDeck.player()->volume(), 0, t, d);
                m_ramps.rampDeck(newIndex, RampKind::fadeIn, 0, 1, t, d);
                startVolume = 0;
            } else {
                m_decks.stop(oldIndex);
            }
        }
        break;
    case Transition::Kind::duck:
        if (oldPlaying) {
            const float level = PlayoutRules::duckLevel(m_settings.duckLevel);
            m_ramps.rampDeck(oldIndex, RampKind::duck, oldDeck.player()->volume(), level, t,
                             kDuckRampSeconds);
            m_underDeck = oldIndex;
        }
        break;
    case Transition::Kind::sidechain:
        if (oldPlaying) {
            // The ducking starts from rest: the old key peak and amount are cleared before the new
            // deck is published as the key. The old deck is the one lowered, and its player volume
            // gets no ramp here.
            m_meters->clearKeyPeak();
            m_scAmount = 0;
            m_scDucked = oldIndex;
            m_scKeyIndex.store(newIndex, std::memory_order_relaxed);
            m_underDeck = oldIndex;
        }
        break;
    case Transition::Kind::under:
        // No ramp is set, so the old deck plays on at the volume it has.
        if (oldPlaying)
            m_underDeck = oldIndex;
        break;
    case Transition::Kind::cut:
        if (oldPlaying)
            m_decks.stop(oldIndex);
        break;
    }
    // This fade-in lasts one second whatever the transition's own length is, and touches only the
    // new deck.
    if (transition.isOverlap() && transition.fadeIn) {
        m_ramps.rampDeck(newIndex, RampKind::fadeIn, 0, 1, t, 1.0);
        startVolume = 0;
    }

    m_decks.play(newIndex, startVolume);
    // From here the other deck counts as idle, so the next start stops and reloads it even if it
    // is still fading or playing underneath.
    m_decks.setOnAir(newIndex);

    setNowPlaying(track);
    setPlaying(true);
    setDeadAir(false);
    m_meters->markAudible(t);
    // Clears an earlier message, or brings back the output's note while there is one.
    setStatus(m_outputNote);
    m_live->setTimes(0, std::max(0.0, newDeck.segmentLength()));

    // Sent last, so receivers find the new track, the times and the status already in place.
    Q_EMIT trackStarted(track);
    return true;
}

void PlayoutEngine::stop(double fadeOutSeconds)
{
    std::vector<int> playing;
    // Both decks can be playing during an overlap, so each one is stopped or faded.
    for (int i = 0; i < 2; ++i)
        if (m_decks.deck(i).isPlaying)
            playing.push_back(i);
    // Dropped before new ramps are made, so a fade-in still running cannot work against the
    // fade-out.
    m_ramps.dropDeckRamps();
    const Date t = now();
    for (int i : playing) {
        // Under 0.05 s the stop is immediate. Otherwise the decks sound on until their fades are
        // run to the end, while the state published below already says that nothing plays.
        if (fadeOutSeconds < 0.05)
            m_decks.stop(i);
        else
            m_ramps.rampDeck(i, RampKind::fadeOut, m_decks.deck(i).player()->volume(), 0, t, fadeOutSeconds);
    }
    setPlaying(false);
    setNowPlaying(std::nullopt);
    m_live->setTimes(0, 0);
    setDeadAir(false);
}

void PlayoutEngine::pauseProgram()
{
    m_decks.pausePlaying();
}

void PlayoutEngine::resumeProgram()
{
    // The audible moment is renewed only if a paused deck did start again.
    if (m_decks.resumePaused())
        m_meters->markAudible(now());
}

std::optional<Track> PlayoutEngine::resumeSnapshot(double minimumRemaining) const
{
    const Deck& deck = m_decks.onAirDeck();
    if (!deck.isPlaying || !deck.track())
        return std::nullopt;
    // Read once, so the check of the remaining time and the new cue-in agree. With an end at 200 s
    // and a minimum of 5 s, position 80 gives a copy cued at 80, while position 196 leaves 4 s and
    // gives nothing.
    const double position = deck.position();
    if (deck.endTime() - position < minimumRemaining)
        return std::nullopt;
    Track copy = *deck.track();
    copy.cueIn = position;
    return copy;
}

} // namespace quorvane
