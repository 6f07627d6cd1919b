#pragma once

#include "audio/device/Output.h"
#include "audio/device/PulseContext.h"

#include <memory>
#include <string>

struct pa_stream;

namespace quorvane::audio {

/// Plays a graph on one sink of the sound server: a playback stream at the graph's rate and
/// channel count with low latency (about 256 frames asked for per request). The stream is
/// pinned to its sink: when the sink goes away the stream fails instead of moving to another
/// device, and the failure handler hears of it on the main thread, so the owner can fall back
/// to a NullOutput and tell the operator.
///
/// Thread contract: main thread. The graph is rendered on the context's main-loop thread.
class PulseOutput final : public Output {
public:
    /// `sinkName` is the device's UID; empty means the server's default sink. `identity` is
    /// how the stream names itself to the desktop's mixer.
    PulseOutput(Graph& graph, PulseContext& context, std::string sinkName,
                StreamIdentity identity = StreamIdentity::stationOutput());
    ~PulseOutput() override;

    bool start(std::string* error = nullptr) override;
    void stop() override;
    bool isRunning() const override { return m_stream != nullptr; }

    const std::string& sinkName() const { return m_sinkName; }
    /// The sound server's error code of the last start that failed (0 when none did).
    int lastError() const { return m_lastError; }

    /// The output a graph should use for `sinkName`: a running PulseOutput when the server is
    /// there and takes the sink, else a running NullOutput, with *status saying in plain words
    /// why (empty when the sink plays). `context` may be null (no server wanted).
    static std::unique_ptr<Output> openWithFallback(Graph& graph, PulseContext* context,
                                                    const std::string& sinkName,
                                                    std::string* status = nullptr,
                                                    StreamIdentity identity = StreamIdentity::stationOutput());

private:
    static void onWrite(pa_stream* stream, size_t bytes, void* self);
    static void onState(pa_stream* stream, void* self);

    PulseContext& m_context;
    const std::string m_sinkName;
    const StreamIdentity m_identity;
    pa_stream* m_stream = nullptr;
    int m_lastError = 0;
    bool m_ready = false; // under the main loop's lock: start() has finished
    // Lets a failure posted from the main loop find out on the main thread whether this
    // output still exists.
    std::shared_ptr<PulseOutput*> m_self;
};

} // namespace quorvane::audio
