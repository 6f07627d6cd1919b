#include "voice/FastMicInput.h"

#include "audio/device/AudioDevices.h"
#include "audio/device/PulseInput.h"
#include "audio/graph/Graph.h"
#include "voice/MicRing.h"
#include "voice/MicRingNode.h"

namespace quorvane {

namespace {

class PulseMicDevice : public FastMicInput::Device {
public:
    PulseMicDevice(audio::PulseContext& context, double rate, FastMicInput::BlockHandler blocks)
        : m_input(context, std::string(), rate, 1)
    {
        m_input.setBlockHandler(std::move(blocks));
    }
    bool start(std::string* error) override { return m_input.start(error); }
    void stop() override { m_input.stop(); }

private:
    audio::PulseInput m_input;
};

} // namespace

FastMicInput::DeviceFactory FastMicInput::pulseDevices(std::function<audio::PulseContext&()> soundServer)
{
    return [soundServer](double rate, BlockHandler blocks, std::string* error) -> std::unique_ptr<Device> {
        if (!audio::AudioDevices::defaultInputDevice()) {
            if (error)
                *error = "No microphone found — check the input device in the sound settings.";
            return nullptr;
        }
        return std::make_unique<PulseMicDevice>(soundServer(), rate, std::move(blocks));
    };
}

FastMicInput::FastMicInput(DeviceFactory devices)
    : m_devices(std::move(devices)), m_ring(std::make_shared<MicRing>())
{}

FastMicInput::~FastMicInput() { stop(); }

bool FastMicInput::prepare(double rate, std::string* error)
{
    stop();
    const double useRate = rate > 0 ? rate : 48000;
    std::string why;
    auto device = m_devices ? m_devices(useRate, [this](float* s, int64_t n) { pull(s, n); }, &why) : nullptr;
    if (!device) {
        if (error)
            *error = why.empty() ? "Couldn't open the microphone (open, error -1)." : why;
        return false;
    }
    m_device = std::move(device);
    m_rate = useRate;
    return true;
}

bool FastMicInput::start(std::string* error)
{
    if (!m_device) {
        if (error)
            *error = "Couldn't open the microphone (not prepared, error -1).";
        return false;
    }
    m_dsp.reset();
    m_ring->restart();
    m_peak.store(0.0f, std::memory_order_relaxed);
    std::string why;
    if (!m_device->start(&why)) {
        if (error)
            *error = why.empty() ? "Couldn't open the microphone (start, error -1)." : why;
        return false;
    }
    m_running = true;
    return true;
}

void FastMicInput::stop()
{
    if (m_device) {
        m_device->stop();
        m_device.reset();
        m_onPeak = nullptr;
    }
    m_running = false;
}

MicRingNode* FastMicInput::makeSourceNode(audio::Graph& graph)
{
    return graph.add<MicRingNode>(m_ring);
}

void FastMicInput::pull(float* samples, int64_t frames)
{
    if (frames <= 0 || frames > kLargestBlock)
        return;
    const float peak = m_dsp.process(samples, int(frames), m_rate);
    m_ring->write(samples, frames);
    float seen = m_peak.load(std::memory_order_relaxed);
    while (peak > seen && !m_peak.compare_exchange_weak(seen, peak, std::memory_order_relaxed)) {
    }
    if (m_onPeak)
        m_onPeak(peak);
}

} // namespace quorvane
