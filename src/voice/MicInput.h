#pragma once

#include "audio/dsp/VoiceDSP.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorvane {

namespace audio {
class PulseContext;
} // namespace audio

/// What the microphone inputs share: the then-default input opened through a device
/// factory, the voice processor run on every block, a running peak for the meter and each
/// block's peak handed to onPeak (the talk-over key). What becomes of the processed block is
/// the kind of input's own (a ring for a few readers, or one reader's queue).
///
/// Thread contract: prepare(), start() and stop() from the owner's main thread (never at
/// once); setOnPeak() only while stopped; pull() runs on the sound server's thread,
/// wait-free; takePeak() from any thread. The gone handler runs on the main thread.
class MicInput {
public:
    static constexpr int64_t kLargestBlock = 8192;

    /// The device side: a started stream calls the block handler given at opening.
    class Device {
    public:
        virtual ~Device() = default;
        virtual bool start(std::string* error) = 0;
        virtual void stop() = 0;
        /// Main thread: called when the started device goes away by itself.
        void setGoneHandler(std::function<void()> gone) { m_gone = std::move(gone); }

    protected:
        void reportGone()
        {
            if (m_gone)
                m_gone();
        }

    private:
        std::function<void()> m_gone;
    };
    using BlockHandler = std::function<void(float*, int64_t)>;
    /// Opens the default input at `rate` (mono); null with *error when there is none.
    using DeviceFactory =
        std::function<std::unique_ptr<Device>(double rate, BlockHandler blocks, std::string* error)>;

    /// The default source of the process's sound-server connection, handed over in
    /// fragments of `fragmentFrames`.
    static DeviceFactory pulseDevices(std::function<audio::PulseContext&()> soundServer, int fragmentFrames);

    virtual ~MicInput();
    MicInput(const MicInput&) = delete;
    MicInput& operator=(const MicInput&) = delete;

    audio::VoiceDSP& dsp() { return m_dsp; }
    /// Sound server's thread, inside pull(): a plain call, since a signal would queue an event
    /// (and allocate) on every block of the real-time path.
    void setOnPeak(std::function<void(float)> onPeak) { m_onPeak = std::move(onPeak); }
    /// Main thread: called when the running input's device goes away (unplugged).
    void setOnGone(std::function<void()> onGone) { m_onGone = std::move(onGone); }
    double sampleRate() const { return m_rate; }
    bool isRunning() const { return m_running; }
    bool isPrepared() const { return m_device != nullptr; }

    /// Closes, then opens the then-default input at `rate`, not yet recording. False with a
    /// plain-English *error.
    bool prepare(double rate, std::string* error = nullptr);
    /// Resets the processor, the readers' ring and the peak, and starts recording.
    bool start(std::string* error = nullptr);
    /// Stops and closes the input (nothing records after it) and forgets onPeak.
    void stop();

    /// The peak since the meter last took it, zeroed.
    float takePeak() { return m_peak.exchange(0.0f, std::memory_order_relaxed); }
    /// One recorded block (the device's handler; tests call it as the device would).
    void pull(float* samples, int64_t frames);

protected:
    explicit MicInput(DeviceFactory devices);

    /// Sound server's thread: a processed block for the readers.
    virtual void deliver(const float* samples, int64_t frames) = 0;
    /// Before the device starts: the readers' ring starts afresh.
    virtual void restartRing() = 0;
    /// The texts of a failed opening and start, from the device's own reason (maybe empty);
    /// a start without a prepared device has none.
    virtual std::string prepareFailure(const std::string& why) const = 0;
    virtual std::string startFailure(const std::string& why, bool prepared) const = 0;

private:
    DeviceFactory m_devices;
    audio::VoiceDSP m_dsp;
    std::function<void(float)> m_onPeak;
    std::function<void()> m_onGone;
    std::unique_ptr<Device> m_device;
    std::atomic<float> m_peak{0};
    double m_rate = 48000;
    bool m_running = false;
};

} // namespace quorvane
