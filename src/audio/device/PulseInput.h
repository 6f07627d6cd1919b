#pragma once

#include "audio/device/PulseContext.h"
#include "audio/rt/SampleRing.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct pa_stream;

namespace quorvane::audio {

/// Records one source of the sound server (a microphone, or a sink's monitor) with low
/// latency, as float frames at a chosen rate and channel count, and writes every block into
/// its rings; each ring has one reader, for example a SourceNode in a graph. The writer never
/// waits: a ring without room loses the frames that do not fit.
///
/// The stream stays on its source: when the source goes away (a microphone unplugged) it
/// fails instead of moving to another one, and the failure handler hears of it.
///
/// Thread contract: main thread. The block handler runs on the context's main-loop thread,
/// before the rings are written, and may change the samples in place (gain, gate); it must
/// not block. The failure handler is called on the main thread, at most once per start.
class PulseInput {
public:
    static constexpr int kDefaultFragmentFrames = 256;

    /// `sourceName` is the device's UID; empty means the server's default source. `identity`
    /// is how the stream names itself to the desktop's mixer; `fragmentFrames` the frames the
    /// server is asked to hand over at a time.
    PulseInput(PulseContext& context, std::string sourceName, double sampleRate, int channels,
               StreamIdentity identity = StreamIdentity::microphone(),
               int fragmentFrames = kDefaultFragmentFrames);
    ~PulseInput();
    PulseInput(const PulseInput&) = delete;
    PulseInput& operator=(const PulseInput&) = delete;

    /// Before start(): one more ring to fill (of this input's channel count).
    void addRing(std::shared_ptr<SampleRing> ring);
    /// Before start(): called with each block recorded (interleaved, its frame count).
    void setBlockHandler(std::function<void(float*, int64_t)> handler);
    /// Called on the main thread when a started stream stops by itself (its source went away).
    void setFailureHandler(std::function<void(const std::string&)> handler)
    {
        m_onFailure = std::move(handler);
    }

    /// False with a plain-English *error when the source can't be recorded.
    bool start(std::string* error = nullptr);
    void stop();
    bool isRunning() const { return m_stream != nullptr; }

    double sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }

private:
    static void onRead(pa_stream* stream, size_t bytes, void* self);
    static void onState(pa_stream* stream, void* self);

    PulseContext& m_context;
    const std::string m_sourceName;
    const StreamIdentity m_identity;
    const double m_rate;
    const int m_channels;
    const int m_fragmentFrames;
    std::vector<std::shared_ptr<SampleRing>> m_rings;
    std::function<void(float*, int64_t)> m_handler;
    std::vector<float> m_scratch;
    std::function<void(const std::string&)> m_onFailure;
    pa_stream* m_stream = nullptr;
    bool m_ready = false; // under the main loop's lock: start() has finished
    // Lets a failure posted from the main loop find out on the main thread whether this
    // input still exists.
    std::shared_ptr<PulseInput*> m_self;
};

} // namespace quorvane::audio
