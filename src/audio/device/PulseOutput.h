#pragma once

#include "audio/device/Output.h"
#include "audio/device/PulseContext.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct pa_stream;

namespace quorvane::audio {

/// Plays a graph on one sink of the sound server: a playback stream at the graph's rate and
/// channel count that asks the server for `requestFrames` frames per request and twice that in
/// its buffer (256 frames by default: low latency, for a machine with time to spare). The stream is
/// pinned to its sink: when the sink goes away the stream fails instead of moving to another
/// device, and the failure handler hears of it on the main thread, so the owner can fall back
/// to a NullOutput and tell the operator.
///
/// Thread contract: main thread. The graph is rendered on the context's main-loop thread.
class PulseOutput final : public Output {
public:
    static constexpr int kDefaultRequestFrames = 256;
    static constexpr int kMinRequestFrames = 64;
    static constexpr int kMaxRequestFrames = 16384;

    /// `sinkName` is the device's UID; empty means the server's default sink. `identity` is
    /// how the stream names itself to the desktop's mixer. `requestFrames` is clamped to
    /// kMinRequestFrames…kMaxRequestFrames.
    PulseOutput(Graph& graph, PulseContext& context, std::string sinkName,
                StreamIdentity identity = StreamIdentity::stationOutput(),
                int requestFrames = kDefaultRequestFrames);
    ~PulseOutput() override;

    bool start(std::string* error = nullptr) override;
    void stop() override;
    bool isRunning() const override { return m_stream != nullptr; }

    const std::string& sinkName() const { return m_sinkName; }
    /// Frames asked for per request (after clamping).
    int requestFrames() const { return m_requestFrames; }
    /// Frames per request the server granted the running stream (0 when not running).
    int grantedRequestFrames() const;
    /// How often the server ran out of this output's audio and played silence instead.
    int64_t underruns() const { return m_underruns.load(std::memory_order_relaxed); }
    /// The sound server's error code of the last start that failed (0 when none did).
    int lastError() const { return m_lastError; }

    /// The output a graph should use for `sinkName`: a running PulseOutput when the server is
    /// there and takes the sink, else a running NullOutput, with *status saying in plain words
    /// why (empty when the sink plays). `context` may be null (no server wanted).
    static std::unique_ptr<Output> openWithFallback(Graph& graph, PulseContext* context,
                                                    const std::string& sinkName,
                                                    std::string* status = nullptr,
                                                    StreamIdentity identity = StreamIdentity::stationOutput(),
                                                    int requestFrames = kDefaultRequestFrames);

private:
    static void onWrite(pa_stream* stream, size_t bytes, void* self);
    static void onState(pa_stream* stream, void* self);
    static void onUnderflow(pa_stream* stream, void* self);

    PulseContext& m_context;
    const std::string m_sinkName;
    const StreamIdentity m_identity;
    const int m_requestFrames;
    std::atomic<int64_t> m_underruns{0};
    pa_stream* m_stream = nullptr;
    int m_lastError = 0;
    bool m_ready = false; // under the main loop's lock: start() has finished
    // Lets a failure posted from the main loop find out on the main thread whether this
    // output still exists.
    std::shared_ptr<PulseOutput*> m_self;
};

} // namespace quorvane::audio
