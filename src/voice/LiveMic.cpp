/*
 * Takes the microphone on and off air in main-thread steps: goOnAir() queues prepareInput(), which
 * opens and wires an input and queues startInput(), which starts recording and ends in
 * finishGoingLive(). Each queued step carries the generation of its start and goOffAir() moves
 * that number on, so a superseded step closes the inputs and goes no further. m_lowLatency picks
 * the path, and activeInput() follows it for starting, metering and recovery. Gain and effects go
 * to both inputs, so either path has the current settings. The graph wiring outlives a session and
 * is rebuilt only when the path or rate changes.
 */
#include "voice/LiveMic.h"

#include "audio/device/AudioDevices.h"
#include "audio/graph/EffectNode.h"
#include "audio/graph/Graph.h"
#include "audio/graph/MixerNode.h"
#include "audio/graph/SourceNode.h"
#include "core/Clock.h"
#include "core/StationDefaults.h"
#include "playout/PlayoutEngine.h"
#include "playout/StationBuses.h"
#include "voice/FastMicInput.h"
#include "voice/HeadphoneOut.h"
#include "voice/MicCapture.h"
#include "voice/MicRecorder.h"
#include "voice/MicRingNode.h"
#include "voice/VoiceChain.h"
#include "voice/VoiceFXStore.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace quorvane {

LiveMic::LiveMic(PlayoutEngine& playout, VoiceFXStore& fx, std::shared_ptr<FastMicInput> fast,
                 std::shared_ptr<MicCapture> capture, QObject* parent)
    : QObject(parent), m_playout(playout), m_fx(fx), m_fast(std::move(fast)), m_capture(std::move(capture)),
      m_chain(std::make_unique<VoiceChain>()), m_status(QStringLiteral("Mic is off air."))
{
    // The name comes first because the monitor switch is stored under it. Signals sent from here
    // have no listener yet, which is why connectHeadphones() hands over monitor() itself.
    refreshInputName();
    setMonitor(settings::liveMicMonitor.read(m_inputName));
    m_meterTimer.setInterval(1000 / kMeterHz);
    connect(&m_meterTimer, &QTimer::timeout, this, &LiveMic::meterStep);
    connect(&m_fx, &VoiceFXStore::settingsChanged, this, [this] { applyFX(m_fx.settings()); });
    connect(&m_playout, &PlayoutEngine::outputRestarted, this, &LiveMic::onOutputRestarted);
    m_fast->setOnGone([this] { onInputGone(); });
    if (m_capture)
        m_capture->setOnGone([this] { onInputGone(); });
    applyFX(m_fx.settings());
}

LiveMic::~LiveMic()
{
    // The inputs are shared and may outlive this object, while their callbacks point into it;
    // stop() drops the device that would report itself gone and the onPeak callback.
    stopInputs();
}

MicInput& LiveMic::activeInput() const
{
    if (!m_lowLatency && m_capture)
        return *m_capture;
    return *m_fast;
}

void LiveMic::refreshInputName()
{
    const auto device = audio::AudioDevices::defaultInputDevice();
    const auto name = device ? audio::AudioDevices::deviceName(*device) : std::nullopt;
    // A missing device and an empty name both become the placeholder, which then also serves as
    // the key of the monitor setting.
    m_inputName = name && !name->empty() ? QString::fromStdString(*name) : QStringLiteral("No input device");
}

void LiveMic::setStatus(const QString& text)
{
    m_status = text;
    Q_EMIT changed();
}

void LiveMic::goOnAir()
{
    if (m_onAir || m_starting)
        return;
    m_starting = true;
    const quint64 generation = ++m_generation;
    refreshInputName();
    loadMonitorSetting();
    setStatus(QStringLiteral("Opening the microphone…"));
    // The input opens after this call returns, as it would on an audio queue: the outcome
    // is checked against the generation, since the voice may be taken off air meanwhile.
    QMetaObject::invokeMethod(
        this, [this, generation] { prepareInput(generation); }, Qt::QueuedConnection);
}

void LiveMic::prepareInput(quint64 generation)
{
    std::string error;
    const double rate = m_playout.outputSampleRate();
    const bool lowLatency = m_fast->prepare(rate, &error);
    bool ok = lowLatency;
    if (!ok && m_capture) {
        // Only the fallback's reason is shown when both fail.
        error.clear();
        ok = m_capture->prepare(rate, &error);
    }
    // Queued calls run in order, so a stale step closes the inputs before a newer start's
    // prepareInput() opens them again.
    if (!isCurrent(generation)) {
        stopInputs();
        return;
    }
    if (!ok) {
        m_starting = false;
        setStatus(QString::fromStdString(error));
        return;
    }
    m_lowLatency = lowLatency;
    MicInput& input = activeInput();
    // The rate in use rather than the one asked for: if the engine reports 0, the input opens at
    // 48000 and the key must carry that number.
    wireOnAirSide(input.sampleRate());
    if (!m_playout.ensureRunning()) {
        m_starting = false;
        stopInputs();
        setStatus(QStringLiteral(
            "The on-air audio engine isn't running — check the output device in the Output panel."));
        return;
    }
    applyFX(m_fx.settings());
    PlayoutEngine* engine = &m_playout;
    // Set on every start, after prepare() and before recording begins: stop() forgets the
    // callback, and the sound server's thread reads it without a lock.
    input.setOnPeak([engine](float peak) { engine->raiseSidechainKey(peak); });
    // The headphones hear the low-latency voice only; the capture path reaches them
    // through the programme, if at all.
    if (m_lowLatency)
        Q_EMIT lowLatencyVoiceOpening(m_fast);
    QMetaObject::invokeMethod(
        this, [this, generation] { startInput(generation); }, Qt::QueuedConnection);
}

void LiveMic::startInput(quint64 generation)
{
    if (!isCurrent(generation)) {
        stopInputs();
        return;
    }
    std::string error;
    const bool ok = activeInput().start(&error);
    m_starting = false;
    if (!ok) {
        stopInputs();
        setStatus(QString::fromStdString(error));
        return;
    }
    finishGoingLive();
}

void LiveMic::stopInputs()
{
    m_fast->stop();
    if (m_capture)
        m_capture->stop();
}

// Joins source, chain and mic bus for the path in use. The key holds the path and the whole-number
// rate: a second start on fast@48000 returns early and keeps its node, while a fallback to
// capture@48000 or a change to fast@44100 rebuilds the wiring.
void LiveMic::wireOnAirSide(double rate)
{
    StationBuses& buses = m_playout.stationBuses();
    audio::Graph& graph = buses.graph();
    if (!m_attached) {
        m_chain->attach(graph);
        m_attached = true;
    }
    const QString key =
        (m_lowLatency ? QStringLiteral("fast@") : QStringLiteral("capture@")) + QString::number(qint64(rate));
    if (m_connectedKey == key)
        return;
    graph.disconnectOutputs(m_chain->output());
    // The old source node leaves the graph before the next one is made, since the capture queue
    // allows a single reader.
    if (m_source) {
        graph.remove(m_source);
        m_source = nullptr;
    }
    if (m_lowLatency)
        m_source = m_fast->makeSourceNode(graph);
    else
        m_source = m_capture->makeSourceNode(graph);
    graph.connect(m_source, m_chain->input());
    m_chain->connectInternally(graph);
    graph.connect(m_chain->output(), buses.micBus());
    m_connectedKey = key;
}

void LiveMic::finishGoingLive()
{
    m_wentLiveAt = Clock::current().now();
    m_onAir = true;
    applyDuck();
    m_meterTimer.start();
    setStatus(QStringLiteral("ON AIR — ") + m_inputName +
              QStringLiteral(". Use headphones, or the mic will pick up the station."));
}

void LiveMic::onOutputRestarted()
{
    if (!m_onAir)
        return;
    // For a voice live since 100.0 s, a restart at 101.5 only makes sure the engine runs; at 102.0
    // the difference is no longer below 2 and the voice goes off air.
    if (Clock::current().now() - m_wentLiveAt < kRestartGraceSeconds)
        m_playout.ensureRunning();
    else
        goOffAir(QStringLiteral("Audio device changed — mic taken off air. Press ON AIR again."));
}

void LiveMic::onInputGone()
{
    if (!m_onAir)
        return;
    // Within the grace time start() is called without stop(), so the prepared device and its
    // onPeak callback are still there to be used again.
    if (Clock::current().now() - m_wentLiveAt < kRestartGraceSeconds) {
        // The opening's own doing: record on (a failure shows in the meter staying at 0).
        activeInput().start();
        return;
    }
    goOffAir(QStringLiteral("Audio device changed — mic taken off air. Press ON AIR again."));
}

void LiveMic::goOffAir(const QString& message)
{
    m_meterTimer.stop();
    // A start in progress is abandoned: its outcome, when it comes, finds another generation.
    ++m_generation;
    m_starting = false;
    stopInputs();
    if (m_onAir) {
        m_playout.setSidechainSource(PlayoutEngine::SidechainSource::mic, false);
    }
    m_onAir = false;
    m_level = 0;
    setStatus(message);
}

void LiveMic::applyDuck()
{
    applyDuckShape();
    m_playout.setSidechainSource(PlayoutEngine::SidechainSource::mic, m_talkover);
}

// Kept apart from applyDuck() so that the depth, cut and release setters can run off air without
// switching the mic's side-chain source on.
void LiveMic::applyDuckShape()
{
    m_playout.setSidechainShape(m_duckDepthDB, m_voiceBandCutDB, m_releaseSeconds);
}

void LiveMic::applyFX(const VoiceFXSettings& settings)
{
    // The switch here and the one in the settings must both be on. Otherwise the chain is
    // disabled, the gate amount is 0 and the chorus is off; the microphone gain is untouched.
    const bool effects = m_useFX && settings.enabled;
    VoiceFXSettings applied = settings;
    applied.enabled = effects;
    m_chain->apply(applied);
    for (MicInput* input : {static_cast<MicInput*>(m_fast.get()), static_cast<MicInput*>(m_capture.get())}) {
        if (!input)
            continue;
        audio::VoiceDSP& dsp = input->dsp();
        dsp.setGateAmount(effects ? float(settings.noiseReduction) : 0.0f);
        dsp.setChorusOn(effects && settings.chorusOn);
        dsp.setChorusMix(std::clamp(float(settings.chorusMix), 0.0f, 1.0f));
    }
}

// The level rises at once and falls by a fifth per step: with nothing louder, 1.0 becomes 0.8,
// then 0.64. The floor of 1e-9 makes a silent step -180 dB instead of the logarithm of zero.
void LiveMic::meterStep()
{
    const float peak = activeInput().takePeak();
    const float v = MicRecorder::meterValue(20.0f * std::log10(std::max(peak, 1e-9f)));
    m_level = std::max(v, m_level * 0.8f);
    Q_EMIT changed();
}

void LiveMic::setTalkover(bool on)
{
    m_talkover = on;
    // Off air the choice is only stored; finishGoingLive() applies it when the voice opens.
    if (m_onAir)
        applyDuck();
    Q_EMIT changed();
}

void LiveMic::setDuckDepthDB(float dB)
{
    m_duckDepthDB = dB;
    applyDuckShape();
    Q_EMIT changed();
}

void LiveMic::setVoiceBandCutDB(float dB)
{
    m_voiceBandCutDB = dB;
    applyDuckShape();
    Q_EMIT changed();
}

void LiveMic::setReleaseSeconds(double seconds)
{
    m_releaseSeconds = seconds;
    applyDuckShape();
    Q_EMIT changed();
}

void LiveMic::setGainDB(float dB)
{
    m_gainDB = dB;
    // Decibels become an amplitude factor: 0 gives 1, 20 gives 10 and -20 gives 0.1.
    m_fast->dsp().setGainLinear(std::pow(10.0f, dB / 20.0f));
    if (m_capture)
        m_capture->dsp().setGainLinear(std::pow(10.0f, dB / 20.0f));
    Q_EMIT changed();
}

// Sends monitorChanged once either way: setMonitor() emits it for a changed value, the other
// branch for an unchanged one.
void LiveMic::loadMonitorSetting()
{
    const bool stored = settings::liveMicMonitor.read(m_inputName);
    if (stored != m_monitor)
        setMonitor(stored);
    else
        Q_EMIT monitorChanged(m_monitor);
}

void LiveMic::setMonitor(bool on)
{
    m_monitor = on;
    settings::liveMicMonitor.write(m_inputName, on);
    Q_EMIT monitorChanged(on);
    Q_EMIT changed();
}

void connectHeadphones(LiveMic& mic, HeadphoneOut& headphones)
{
    QObject::connect(&mic, &LiveMic::monitorChanged, &headphones, &HeadphoneOut::setMonitor);
    QObject::connect(&mic, &LiveMic::lowLatencyVoiceOpening, &headphones, &HeadphoneOut::attachVoice);
    headphones.setMonitor(mic.monitor());
}

void LiveMic::setUseFX(bool on)
{
    m_useFX = on;
    applyFX(m_fx.settings());
    Q_EMIT changed();
}

} // namespace quorvane
