#include "voice/VoiceMonitor.h"

#include "audio/device/Output.h"
#include "audio/graph/EffectNode.h"
#include "audio/graph/Graph.h"
#include "core/Clock.h"
#include "core/StationDefaults.h"
#include "voice/FastMicInput.h"
#include "voice/MicRecorder.h"
#include "voice/MicRingNode.h"
#include "voice/VoiceChain.h"
#include "voice/VoiceFXStore.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

VoiceMonitor::VoiceMonitor(VoiceFXStore& fx, std::shared_ptr<FastMicInput> input,
                           audio::PrivateOutputFactory outputs, QObject* parent)
    : QObject(parent), m_fx(fx), m_input(std::move(input)), m_makeOutput(std::move(outputs)),
      m_outputs(audio::AudioDevices::outputDevices())
{
    const QString saved = settings::monitorOutputUID.read();
    if (!saved.isEmpty()) {
        // A saved device that is not here now leaves the default output in use and the
        // saved choice in place for when it returns.
        const auto match = std::find_if(m_outputs.begin(), m_outputs.end(), [&](const auto& info) {
            return !info.uid.empty() && QString::fromStdString(info.uid) == saved;
        });
        if (match != m_outputs.end())
            setOutputID(match->id);
    }
    m_meterTimer.setInterval(1000 / kMeterHz);
    connect(&m_meterTimer, &QTimer::timeout, this, &VoiceMonitor::meterStep);
    // An input unplugged is a device change like an output gone.
    m_input->setOnGone([this] { onDeviceChange(m_generation); });
    connect(&m_fx, &VoiceFXStore::settingsChanged, this, [this] { applySettings(m_fx.settings()); });
    applySettings(m_fx.settings());
}

VoiceMonitor::~VoiceMonitor()
{
    if (m_output)
        m_output->stop();
    m_input->stop();
}

void VoiceMonitor::refreshOutputs()
{
    m_outputs = audio::AudioDevices::outputDevices();
    Q_EMIT changed();
}

void VoiceMonitor::setStatus(const QString& text)
{
    m_status = text;
    Q_EMIT changed();
}

void VoiceMonitor::setOutputID(std::optional<uint32_t> id)
{
    m_outputID = id;
    saveOutput();
    Q_EMIT changed();
    if (m_isOn) {
        stop(QString());
        start();
    }
}

void VoiceMonitor::saveOutput()
{
    const auto uid = m_outputID ? audio::AudioDevices::uid(*m_outputID) : std::nullopt;
    if (uid && !uid->empty())
        settings::monitorOutputUID.write(QString::fromStdString(*uid));
    else
        settings::monitorOutputUID.remove();
}

void VoiceMonitor::start()
{
    if (m_isOn)
        return;
    const quint64 generation = ++m_generation;
    m_isOn = true;
    setStatus(QStringLiteral("Starting monitor…"));
    // The graph and the input open after this call returns, as on an audio queue of their
    // own; the attempt's number tells whether a stop or a newer start came in between.
    QMetaObject::invokeMethod(
        this, [this, generation] { begin(generation); }, Qt::QueuedConnection);
}

void VoiceMonitor::begin(quint64 generation)
{
    if (generation != m_generation || !m_isOn)
        return;
    const auto fail = [this](const std::string& why) {
        m_input->stop();
        m_isOn = false;
        setStatus(QStringLiteral("Monitor couldn't start: ") +
                  (why.empty() ? QStringLiteral("unknown error") : QString::fromStdString(why)));
    };
    std::string error;
    if (!m_input->prepare(kSampleRate, &error))
        return fail(error);

    auto graph = std::make_unique<audio::Graph>(kSampleRate, 2);
    auto chain = std::make_unique<VoiceChain>();
    chain->attach(*graph);
    graph->connect(m_input->makeSourceNode(*graph), chain->input());
    chain->connectInternally(*graph);
    graph->connect(chain->output(), graph->mainMixer());
    m_chain = std::move(chain);
    applySettings(m_fx.settings());

    // A chosen device whose UID cannot be read now plays on the default output instead.
    const auto uid = m_outputID ? audio::AudioDevices::uid(*m_outputID) : std::nullopt;
    std::unique_ptr<audio::Output> output =
        m_makeOutput ? m_makeOutput(*graph, uid.value_or(""), &error) : nullptr;
    if (!output) {
        m_chain.reset();
        return fail(error);
    }
    if (!m_input->start(&error)) {
        output->stop();
        m_chain.reset();
        return fail(error);
    }
    output->setFailureHandler([this, generation](const std::string&) {
        QMetaObject::invokeMethod(
            this, [this, generation] { onDeviceChange(generation); }, Qt::QueuedConnection);
    });
    m_graph = std::move(graph);
    m_output = std::move(output);
    m_startedAt = Clock::current().now();
    m_meterTimer.start();
    setStatus(QStringLiteral("Monitoring — you hear your voice with the voice sound. Use headphones."));
}

void VoiceMonitor::onDeviceChange(quint64 generation)
{
    if (generation != m_generation || !m_isOn || !m_output)
        return;
    if (Clock::current().now() - m_startedAt >= kRestartGraceSeconds) {
        stop(QStringLiteral("Audio device changed — monitor turned off."));
        return;
    }
    // So soon after the start it is the start's own doing: play on where it was (the output
    // is pinned to its sink, so it never moves elsewhere).
    if (!m_output->isRunning())
        m_output->start();
    if (!m_input->isRunning())
        m_input->start();
}

void VoiceMonitor::stop(const QString& message)
{
    ++m_generation;
    m_meterTimer.stop();
    if (m_output)
        m_output->stop();
    m_output.reset();
    m_graph.reset();
    m_chain.reset();
    m_isOn = false;
    m_level = 0;
    m_input->stop();
    setStatus(message);
}

void VoiceMonitor::applySettings(const VoiceFXSettings& settings)
{
    // The monitor plays the voice sound as it is set, whatever the live microphone's own
    // effects switch says.
    if (m_chain)
        m_chain->apply(settings);
    audio::VoiceDSP& dsp = m_input->dsp();
    dsp.setGateAmount(settings.enabled ? float(settings.noiseReduction) : 0.0f);
    dsp.setChorusOn(settings.enabled && settings.chorusOn);
    dsp.setChorusMix(std::clamp(float(settings.chorusMix), 0.0f, 1.0f));
}

void VoiceMonitor::meterStep()
{
    const float peak = m_input->takePeak();
    const float v = MicRecorder::meterValue(20.0f * std::log10(std::max(peak, 1e-9f)));
    m_level = std::max(v, m_level * 0.8f);
    Q_EMIT changed();
}

} // namespace quorvane
