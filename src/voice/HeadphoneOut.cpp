/*
 * Sorts the station's output device into one of three modes and runs a second audio graph for the
 * headphones when the device is a split one. configure() is the centre: it reads the sink list,
 * routes the air, then starts, keeps or stops the graph, and ends in setMonitor() to apply the
 * voice switch. restart() builds the graph, ring and output as locals and stores them only once
 * the output exists, so a failed start leaves m_graph null. A later failure comes back through
 * onOutputFailed().
 */
#include "voice/HeadphoneOut.h"

#include "audio/device/AudioDevices.h"
#include "audio/device/Output.h"
#include "audio/graph/Graph.h"
#include "core/Clock.h"
#include "core/StationDefaults.h"
#include "playout/PlayoutEngine.h"
#include "voice/FastMicInput.h"
#include "voice/MicRingNode.h"
#include "voice/StereoRing.h"
#include "voice/StereoRingNode.h"

#include <cmath>

namespace quorvane {

HeadphoneOut::Devices HeadphoneOut::Devices::server()
{
    return {audio::SinkList::server, audio::AudioDevices::defaultOutputDevice};
}

HeadphoneOut::HeadphoneOut(PlayoutEngine& playout, audio::PrivateOutputFactory outputs, Devices devices,
                           QObject* parent)
    : QObject(parent), m_playout(playout), m_makeOutput(std::move(outputs)), m_devices(std::move(devices)),
      m_volumeDB(float(settings::headphonesVolumeDB.read()))
{
    // The set-up is recognised shortly after launch, and again whenever the operator picks
    // another station output.
    connect(
        &m_playout, &PlayoutEngine::outputDeviceChanged, this,
        [this] { configure(m_playout.outputDevice()); }, Qt::QueuedConnection);
    // Queued, so the first configure() runs from the event loop after the constructor has
    // returned, when listeners can already be connected to changed().
    QMetaObject::invokeMethod(
        this, [this] { configure(m_playout.outputDevice()); }, Qt::QueuedConnection);
}

HeadphoneOut::~HeadphoneOut()
{
    // Hands the programme subscription back to the engine, which must therefore outlive this
    // object.
    stopEngine();
}

float HeadphoneOut::volumeGain(float dB)
{
    // The floor gives true silence: -60 dB would otherwise be a gain of 0.001. For comparison, -20
    // dB gives 0.1.
    return dB <= kSilentDB ? 0.0f : std::pow(10.0f, dB / 20.0f);
}

void HeadphoneOut::setVolumeDB(float dB)
{
    m_volumeDB = dB;
    settings::headphonesVolumeDB.write(double(dB));
    // While idle, the level waits in m_volumeDB and restart() applies it to the next graph.
    if (m_graph)
        m_graph->mainMixer()->setVolume(volumeGain(dB));
    Q_EMIT changed();
}

QString HeadphoneOut::nameOf(uint32_t id) const
{
    const audio::SinkInfo* sink = audio::SinkList::find(m_outputs, id);
    return sink && !sink->name.empty() ? QString::fromStdString(sink->name) : QStringLiteral("your output");
}

void HeadphoneOut::configure(const QString& stationDevice)
{
    m_outputs = m_devices.sinks ? m_devices.sinks() : std::vector<audio::SinkInfo>();
    std::optional<uint32_t> device;
    if (stationDevice.isEmpty()) {
        device = m_devices.defaultOutput ? m_devices.defaultOutput() : std::nullopt;
    } else {
        // A UID that matches no sink leaves `device` empty, which ends in direct mode below.
        for (const audio::SinkInfo& sink : m_outputs)
            if (QString::fromStdString(sink.uid) == stationDevice)
                device = sink.id;
    }
    const audio::SinkInfo* sink = device ? audio::SinkList::find(m_outputs, *device) : nullptr;
    const auto parts = sink ? audio::SinkList::split(*sink, m_outputs) : std::nullopt;
    if (parts) {
        m_playout.routeAir(QString::fromStdString(audio::SinkList::find(m_outputs, parts->air)->uid));
        // A graph already running for the same listener is kept, so recognising the set-up again
        // does not interrupt the sound. A missing graph, as after a failed start, is tried again.
        if (m_outputID != parts->listener || !m_graph) {
            m_outputID = parts->listener;
            restart();
        }
        m_mode = {Mode::split, nameOf(parts->listener)};
    } else {
        stopEngine();
        m_outputID.reset();
        // Back from a split the air returns to the whole device; a station that has not
        // made sound yet is not started for it.
        if (m_playout.isRunning())
            m_playout.routeAir(stationDevice);
        m_mode = {sink && audio::SinkList::isVirtual(*sink) ? Mode::airOnly : Mode::direct, QString()};
    }
    // Applies the switch under the new mode and emits changed() now that m_mode is set; the
    // emission inside restart() came while it still held the old mode.
    setMonitor(m_voiceOn);
}

void HeadphoneOut::setMonitor(bool on)
{
    m_voiceOn = on;
    // A muted voice keeps its node in the graph, so switching it back on needs no rewiring.
    if (m_voiceNode)
        m_voiceNode->setVolume(on ? 1.0f : 0.0f);
    // Only where the presenter hears the station output itself does the switch keep the
    // voice off it; split and air-only set-ups carry the voice on air always.
    m_playout.setMicMonitor(m_mode.kind == Mode::direct ? on : true);
    Q_EMIT changed();
}

void HeadphoneOut::stopEngine()
{
    ++m_generation;
    if (m_subscription) {
        m_playout.removeProgramSubscriber(*m_subscription);
        m_subscription.reset();
    }
    if (m_output)
        m_output->stop();
    // The output was made on a reference to the graph, so it is destroyed before it. The node
    // pointers refer into that graph and are cleared along with it.
    m_output.reset();
    m_graph.reset();
    m_programNode = nullptr;
    m_voiceNode = nullptr;
    // With the key empty, the next attachVoice() makes a node for the new graph even if the input
    // is the same.
    m_voiceKey.clear();
}

void HeadphoneOut::restart()
{
    stopEngine();
    if (!m_outputID)
        return;
    const audio::SinkInfo* sink = audio::SinkList::find(m_outputs, *m_outputID);
    const std::string uid = sink ? sink->uid : std::string();
    if (uid.empty()) {
        // Never the default sink instead: that may be the air.
        m_status = QStringLiteral("Headphone output couldn't start: the device went away.");
        Q_EMIT changed();
        return;
    }
    // An engine that reports no rate yet gets 48000.
    const double rate = m_playout.outputSampleRate() > 0 ? m_playout.outputSampleRate() : 48000;
    auto graph = std::make_unique<audio::Graph>(rate, 2);
    auto ring = std::make_shared<StereoRing>();
    ring->reset(rate);
    auto* program = graph->add<StereoRingNode>(ring);
    graph->connect(program, graph->mainMixer());
    program->setVolume(m_musicOn ? 1.0f : 0.0f);
    graph->mainMixer()->setVolume(volumeGain(m_volumeDB));

    std::string error;
    auto output = m_makeOutput ? m_makeOutput(*graph, uid, &error) : nullptr;
    // The local graph is dropped on return and m_graph stays null, so the next configure() tries
    // again.
    if (!output) {
        m_status = QStringLiteral("Headphone output couldn't start: ") + QString::fromStdString(error);
        Q_EMIT changed();
        return;
    }
    // The callback holds the ring, not this store: a block being delivered while the
    // subscriber is removed lands in a ring nobody reads any more.
    const audio::Tap::Token token = m_playout.addProgramSubscriber([ring](const audio::Tap::Block& block) {
        ring->write(block.channels[0], block.channelCount > 1 ? block.channels[1] : nullptr, block.frames,
                    block.sampleRate);
    });
    // This is the number stopEngine() raised above; it stays current until the next stop. The
    // handler only posts to this object's thread, and the output is dealt with there.
    const quint64 generation = m_generation;
    output->setFailureHandler([this, generation](const std::string&) {
        QMetaObject::invokeMethod(
            this, [this, generation] { onOutputFailed(generation); }, Qt::QueuedConnection);
    });
    m_subscription = token;
    m_graph = std::move(graph);
    m_output = std::move(output);
    m_programNode = program;
    m_startedAt = Clock::current().now();
    // Comes after m_graph is stored, since attachVoice() returns early without one.
    if (const auto voice = m_voiceSource.lock())
        attachVoice(voice);
    m_status = QStringLiteral("Monitor: ") + nameOf(*m_outputID);
    Q_EMIT changed();
}

void HeadphoneOut::onOutputFailed(quint64 generation)
{
    if (generation != m_generation || !m_output)
        return;
    // m_startedAt is not renewed here, so the grace period runs from restart(): a failure after
    // 1.5 s starts the same output again, one after 2.5 s goes on to configure().
    if (Clock::current().now() - m_startedAt < kRestartGraceSeconds) {
        // The start's own doing: play on, on the same device.
        m_output->start();
        return;
    }
    // Clearing the graph first makes configure() start the headphones anew even when it finds the
    // same device.
    stopEngine();
    configure(m_playout.outputDevice());
}

void HeadphoneOut::attachVoice(const std::shared_ptr<FastMicInput>& input)
{
    // Remembered even while idle, for restart() to pick up. The reference is weak, so an input
    // that is gone by then is left out.
    m_voiceSource = input;
    if (!m_graph || !input)
        return;
    // The key joins the input's address and its rate: attaching the same input again changes
    // nothing, while a changed rate replaces the node.
    const QString key = QString::number(quintptr(input.get())) + QLatin1Char('@') +
                        QString::number(qint64(input->sampleRate()));
    if (key == m_voiceKey)
        return;
    if (m_voiceNode)
        m_graph->remove(m_voiceNode);
    m_voiceNode = input->makeSourceNode(*m_graph);
    m_graph->connect(m_voiceNode, m_graph->mainMixer());
    m_voiceNode->setVolume(m_voiceOn ? 1.0f : 0.0f);
    m_voiceKey = key;
}

} // namespace quorvane
