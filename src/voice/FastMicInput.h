#pragma once

#include "audio/dsp/VoiceDSP.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvane {

namespace audio {
class Graph;
class PulseContext;
} // namespace audio

class MicRing;
class MicRingNode;

/// The low-latency microphone: the default input, mono at the station's rate in 256-frame
/// fragments. Each block runs through the voice processor and into a ring that any number of
/// graphs read through their own nodes (the station's voice path, the headphones); the input
/// keeps a running peak for the meter and hands each block's peak to onPeak (talk-over).
///
/// Thread contract: prepare(), start() and stop() from the owner's one audio queue (never at
/// once); setOnPeak() only while stopped; makeSourceNode() on the thread that wires the
/// graph; pull() runs on the sound server's thread, wait-free; takePeak() from any thread.
class FastMicInput {
public:
    static constexpr int64_t kLargestBlock = 8192;

    /// The device side: a started stream calls the block handler given at opening.
    class Device {
    public:
        virtual ~Device() = default;
        virtual bool start(std::string* error) = 0;
        virtual void stop() = 0;
    };
    using BlockHandler = std::function<void(float*, int64_t)>;
    /// Opens the default input at `rate` (mono); null with *error when there is none.
    using DeviceFactory =
        std::function<std::unique_ptr<Device>(double rate, BlockHandler blocks, std::string* error)>;

    /// The default source of the process's sound-server connection.
    static DeviceFactory pulseDevices(std::function<audio::PulseContext&()> soundServer);

    explicit FastMicInput(DeviceFactory devices);
    ~FastMicInput();
    FastMicInput(const FastMicInput&) = delete;
    FastMicInput& operator=(const FastMicInput&) = delete;

    audio::VoiceDSP& dsp() { return m_dsp; }
    void setOnPeak(std::function<void(float)> onPeak) { m_onPeak = std::move(onPeak); }
    double sampleRate() const { return m_rate; }
    bool isRunning() const { return m_running; }
    bool isPrepared() const { return m_device != nullptr; }

    /// Closes, then opens the then-default input at `rate`, not yet recording. False with a
    /// plain-English *error ("No microphone found — …" or "Couldn't open the microphone …").
    bool prepare(double rate, std::string* error = nullptr);
    /// Resets the processor, the ring's write position and the peak, and starts recording.
    bool start(std::string* error = nullptr);
    /// Stops and closes the input (nothing records after it) and forgets onPeak.
    void stop();

    /// Adds a new reader of the ring to `graph`, starting at the present write position.
    MicRingNode* makeSourceNode(audio::Graph& graph);
    /// The peak since the meter last took it, zeroed.
    float takePeak() { return m_peak.exchange(0.0f, std::memory_order_relaxed); }

    /// One recorded block (the device's handler; tests call it as the device would).
    void pull(float* samples, int64_t frames);

    const std::shared_ptr<MicRing>& ring() const { return m_ring; }

private:
    DeviceFactory m_devices;
    audio::VoiceDSP m_dsp;
    std::shared_ptr<MicRing> m_ring;
    std::function<void(float)> m_onPeak;
    std::unique_ptr<Device> m_device;
    std::atomic<float> m_peak{0};
    double m_rate = 48000;
    bool m_running = false;
};

} // namespace quorvane
