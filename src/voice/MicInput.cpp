/*
 * Opens, starts and closes one input device and processes its blocks. The owner calls prepare(),
 * sets onPeak, then calls start(); from then on the device calls pull(), which runs the voice
 * processor, passes the block to the subclass's deliver() and reports the peak. The atomic m_peak
 * carries the loudest value across to the meter's thread.
 */
#include "voice/MicInput.h"

#include "audio/device/AudioDevices.h"
#include "audio/device/PulseInput.h"

namespace quorvane {

namespace {

class PulseMicDevice : public MicInput::Device {
public:
    PulseMicDevice(audio::PulseContext& context, double rate, MicInput::BlockHandler blocks,
                   int fragmentFrames)
        : m_input(context, std::string(), rate, 1, audio::StreamIdentity::microphone(), fragmentFrames)
    {
        m_input.setBlockHandler(std::move(blocks));
        m_input.setFailureHandler([this](const std::string&) { reportGone(); });
    }
    bool start(std::string* error) override { return m_input.start(error); }
    void stop() override { m_input.stop(); }

private:
    audio::PulseInput m_input;
};

} // namespace

MicInput::DeviceFactory MicInput::pulseDevices(std::function<audio::PulseContext&()> soundServer,
                                               int fragmentFrames)
{
    // The sound server is asked for when a device is opened, not when the factory is made, and
    // only after a default input has been found.
    return [soundServer, fragmentFrames](double rate, BlockHandler blocks,
                                         std::string* error) -> std::unique_ptr<Device> {
        if (!audio::AudioDevices::defaultInputDevice()) {
            if (error)
                *error = "No microphone found — check the input device in the sound settings.";
            return nullptr;
        }
        return std::make_unique<PulseMicDevice>(soundServer(), rate, std::move(blocks), fragmentFrames);
    };
}

MicInput::MicInput(DeviceFactory devices) : m_devices(std::move(devices)) {}

MicInput::~MicInput()
{
    // A subclass's destructor stops the device before its ring goes; this is for the rest.
    if (m_device)
        m_device->stop();
}

bool MicInput::prepare(double rate, std::string* error)
{
    // This also forgets the onPeak of a device still open, so onPeak has to be set after
    // prepare().
    stop();
    const double useRate = rate > 0 ? rate : 48000;
    std::string why;
    auto device = m_devices ? m_devices(
                                  useRate, [this](float* s, int64_t n) { pull(s, n); }, &why)
                            : nullptr;
    if (!device) {
        if (error)
            *error = prepareFailure(why);
        return false;
    }
    // The device is kept when it goes away, so the owner's handler may call start() again;
    // m_running is already false by then.
    device->setGoneHandler([this] {
        m_running = false;
        if (m_onGone)
            m_onGone();
    });
    m_device = std::move(device);
    m_rate = useRate;
    return true;
}

bool MicInput::start(std::string* error)
{
    if (!m_device) {
        if (error)
            *error = startFailure(std::string(), false);
        return false;
    }
    // All of this is cleared before the device starts, because pull() may use it from another
    // thread straight afterwards.
    m_dsp.reset();
    restartRing();
    m_peak.store(0.0f, std::memory_order_relaxed);
    std::string why;
    if (!m_device->start(&why)) {
        if (error)
            *error = startFailure(why, true);
        return false;
    }
    m_running = true;
    return true;
}

void MicInput::stop()
{
    if (m_device) {
        m_device->stop();
        m_device.reset();
        // Cleared after the device is stopped, since pull() reads it.
        m_onPeak = nullptr;
    }
    m_running = false;
}

void MicInput::pull(float* samples, int64_t frames)
{
    // A block outside 1 to 8192 frames is dropped whole: readers, meter and talk-over key see none
    // of it.
    if (frames <= 0 || frames > kLargestBlock)
        return;
    const float peak = m_dsp.process(samples, int(frames), m_rate);
    deliver(samples, frames);
    float seen = m_peak.load(std::memory_order_relaxed);
    // Raises the stored peak without losing a concurrent takePeak(): with 0.3 seen and a peak of
    // 0.5, a take that zeroes it first makes the exchange fail, seen becomes 0 and the retry
    // stores 0.5.
    while (peak > seen && !m_peak.compare_exchange_weak(seen, peak, std::memory_order_relaxed)) {
    }
    if (m_onPeak)
        m_onPeak(peak);
}

} // namespace quorvane
