#include "playout/StationOutput.h"

#include "core/StationDefaults.h"
#include "audio/device/AudioDevices.h"
#include "audio/device/NullOutput.h"
#include "audio/device/OfflineOutput.h"
#include "audio/device/PulseContext.h"
#include "audio/device/PulseOutput.h"
#include "audio/device/SoundServer.h"

namespace quorvane {

StationOutput::StationOutput(audio::Graph& graph, Factory makeOutput, audio::SoundServer* soundServer)
    : m_graph(graph), m_makeOutput(std::move(makeOutput)), m_soundServer(soundServer)
{
    // The saved station output when it is present; otherwise the server's default, which is
    // what gets published.
    m_airDevice = settings::stationOutputUID.read();
    if (!m_makeOutput) {
        if (!m_airDevice.isEmpty() && !audio::AudioDevices::outputDevice(m_airDevice.toStdString()))
            m_airDevice.clear();
        m_outputDevice = m_airDevice;
        if (m_outputDevice.isEmpty())
            if (const auto id = audio::AudioDevices::defaultOutputDevice())
                m_outputDevice =
                    QString::fromStdString(audio::AudioDevices::uid(*id).value_or(std::string()));
    } else {
        m_outputDevice = m_airDevice;
    }
}

StationOutput::~StationOutput()
{
    close();
}

bool StationOutput::isRunning() const
{
    return m_output && m_output->isRunning();
}

audio::SoundServer& StationOutput::soundServer()
{
    if (m_soundServer)
        return *m_soundServer;
    if (!m_ownSoundServer)
        m_ownSoundServer = std::make_unique<audio::SoundServer>();
    return *m_ownSoundServer;
}

std::unique_ptr<audio::Output> StationOutput::open(const QString& device, bool fallBack, QString* error,
                                                   int* code, QString* note)
{
    std::string why;
    if (m_makeOutput) {
        auto output = m_makeOutput(m_graph, device);
        if (output && output->start(&why))
            return output;
        if (error)
            *error = QString::fromStdString(why);
        return nullptr;
    }
    audio::PulseContext& pulse = soundServer().connection();
    // The station output's buffer; the output clamps it to a range the server can keep.
    const int requestFrames = settings::stationOutputBufferFrames.read();
    if (fallBack) {
        std::string status;
        auto output =
            audio::PulseOutput::openWithFallback(m_graph, &pulse, device.toStdString(), &status,
                                                 audio::StreamIdentity::stationOutput(), requestFrames);
        if (note)
            *note = QString::fromStdString(status);
        return output;
    }
    if (!pulse.isConnected()) {
        if (error)
            *error = pulse.status();
        return nullptr;
    }
    auto output = std::make_unique<audio::PulseOutput>(m_graph, pulse, device.toStdString(),
                                                       audio::StreamIdentity::stationOutput(), requestFrames);
    if (output->start(&why))
        return output;
    if (error)
        *error = QString::fromStdString(why);
    if (code)
        *code = output->lastError();
    return nullptr;
}

void StationOutput::adopt(std::unique_ptr<audio::Output> output)
{
    m_silentNote.clear();
    m_output = std::move(output);
    if (!m_output)
        return;
    // The output is ours, so the handler never outlives this object.
    m_output->setFailureHandler([this](const std::string&) {
        if (m_onFailure)
            m_onFailure();
    });
}

bool StationOutput::start(QString* error, QString* note)
{
    if (m_output && m_output->start())
        return true;
    QString fellBack;
    adopt(open(m_airDevice, true, error, nullptr, &fellBack));
    m_silentNote = fellBack;
    if (note)
        *note = fellBack;
    return m_output != nullptr;
}

void StationOutput::stop()
{
    if (m_output)
        m_output->stop();
}

void StationOutput::close()
{
    stop();
    m_output.reset();
    m_silentNote.clear();
}

bool StationOutput::switchTo(const QString& device, QString* error, int* code)
{
    close();
    auto output = open(device, false, error, code, nullptr);
    if (!output)
        return false;
    m_airDevice = device;
    adopt(std::move(output));
    return true;
}

bool StationOutput::restart(bool keepClocking, QString* error)
{
    close();
    adopt(open(m_airDevice, false, error, nullptr, nullptr));
    if (!m_output && !m_airDevice.isEmpty()) {
        // The device the air played to is gone (unplugged): carry on on the sound server's
        // default one, as the chosen device is kept for when it returns.
        adopt(open(QString(), false, error, nullptr, nullptr));
        if (m_output)
            m_airDevice.clear();
    }
    if (m_output)
        return true;
    if (keepClocking) {
        // Connected streams keep getting audio (and their servers keep them) while the
        // device is gone: the graph runs on in real time without it.
        adopt(std::make_unique<audio::NullOutput>(m_graph));
        m_output->start();
    }
    return false;
}

std::vector<std::vector<float>> StationOutput::renderOffline(int64_t frames)
{
    auto* offline = dynamic_cast<audio::OfflineOutput*>(m_output.get());
    if (!offline || !offline->isRunning())
        return {};
    return offline->renderChannels(frames);
}

} // namespace quorvane
