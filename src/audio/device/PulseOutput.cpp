#include "audio/device/PulseOutput.h"

#include "audio/device/NullOutput.h"
#include "audio/device/PulseContext.h"
#include "audio/graph/Graph.h"
#include "audio/rt/RealtimeScheduling.h"

#include <pulse/pulseaudio.h>

#include <algorithm>

namespace quorvane::audio {

PulseOutput::PulseOutput(Graph& graph, PulseContext& context, std::string sinkName, StreamIdentity identity,
                         int requestFrames)
    : Output(graph), m_context(context), m_sinkName(std::move(sinkName)), m_identity(identity),
      m_requestFrames(std::clamp(requestFrames, kMinRequestFrames, kMaxRequestFrames)),
      m_self(std::make_shared<PulseOutput*>(this))
{}

PulseOutput::~PulseOutput()
{
    stop();
}

bool PulseOutput::start(std::string* error)
{
    if (m_stream)
        return true;
    if (!m_context.isConnected()) {
        if (error)
            *error = "No sound server is running.";
        return false;
    }
    PulseContext::Lock lock(m_context);
    m_stream =
        m_context.newFloatStream(m_identity, graph().sampleRate(), graph().channels(), "output", error);
    if (!m_stream)
        return false;
    const uint32_t frameBytes = uint32_t(pa_frame_size(pa_stream_get_sample_spec(m_stream)));
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    // The total latency asked for is twice a request.
    attr.tlength = 2 * uint32_t(m_requestFrames) * frameBytes;
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(m_requestFrames) * frameBytes;
    attr.fragsize = uint32_t(-1);
    pa_stream_set_state_callback(m_stream, &PulseOutput::onState, this);
    pa_stream_set_write_callback(m_stream, &PulseOutput::onWrite, this);
    pa_stream_set_underflow_callback(m_stream, &PulseOutput::onUnderflow, this);
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    bool ok = pa_stream_connect_playback(m_stream, m_sinkName.empty() ? nullptr : m_sinkName.c_str(), &attr,
                                         flags, nullptr, nullptr) >= 0;
    ok = ok && m_context.waitForStream(m_stream);
    if (!ok) {
        m_lastError = pa_context_errno(m_context.context());
        if (error)
            *error = "The audio system refused that output device (" +
                     (m_sinkName.empty() ? "default" : m_sinkName) +
                     "): " + pa_strerror(pa_context_errno(m_context.context())) + ".";
        PulseContext::releaseStream(m_stream);
        return false;
    }
    m_ready = true;
    return true;
}

std::unique_ptr<Output> PulseOutput::openWithFallback(Graph& graph, PulseContext* context,
                                                      const std::string& sinkName, std::string* status,
                                                      StreamIdentity identity, int requestFrames)
{
    std::string reason = "No sound server is running";
    if (context && context->isConnected()) {
        auto pulse = std::make_unique<PulseOutput>(graph, *context, sinkName, identity, requestFrames);
        if (pulse->start(&reason)) {
            if (status)
                status->clear();
            return pulse;
        }
        if (!reason.empty() && reason.back() == '.')
            reason.pop_back();
    }
    auto null = std::make_unique<NullOutput>(graph);
    null->start();
    if (status)
        *status = reason + " — the station plays on the null output.";
    return null;
}

int PulseOutput::grantedRequestFrames() const
{
    if (!m_stream)
        return 0;
    PulseContext::Lock lock(m_context);
    const pa_buffer_attr* attr = pa_stream_get_buffer_attr(m_stream);
    return attr ? int(attr->minreq / pa_frame_size(pa_stream_get_sample_spec(m_stream))) : 0;
}

void PulseOutput::stop()
{
    if (!m_stream)
        return;
    PulseContext::Lock lock(m_context);
    // Callbacks run with the lock held, so once they are cleared here no render runs any more.
    PulseContext::releaseStream(m_stream);
    m_ready = false;
}

void PulseOutput::onWrite(pa_stream* stream, size_t bytes, void* self)
{
    // Main-loop thread: render straight into the server's buffer. Audio thread, wait-free
    // apart from the main loop's own lock, which the main thread holds only for a few calls.
    auto* me = static_cast<PulseOutput*>(self);
    // The main loop renders every graph on the connection: it asks for real-time scheduling
    // once, the first time it renders (where it is refused, it renders as before).
    static thread_local bool asked = false;
    if (!asked) {
        asked = true;
        RealtimeScheduling::promoteCallingThread();
    }
    Graph& g = me->graph();
    const size_t frameBytes = sizeof(float) * size_t(g.channels());
    while (bytes >= frameBytes) {
        void* data = nullptr;
        size_t n = bytes;
        if (pa_stream_begin_write(stream, &data, &n) < 0 || !data)
            return;
        n = n / frameBytes * frameBytes;
        g.render(static_cast<float*>(data), int64_t(n / frameBytes));
        pa_stream_write(stream, data, n, nullptr, 0, PA_SEEK_RELATIVE);
        bytes -= std::min(bytes, n);
    }
}

void PulseOutput::onUnderflow(pa_stream*, void* self)
{
    static_cast<PulseOutput*>(self)->m_underruns.fetch_add(1, std::memory_order_relaxed);
}

void PulseOutput::onState(pa_stream* stream, void* self)
{
    // The sink went away or the server was lost: the owner hears of it on the main thread.
    auto* me = static_cast<PulseOutput*>(self);
    me->m_context.watchStreamState(stream, me->m_ready, me->m_self, "output", me->m_sinkName,
                                   [me](const std::string& text) {
                                       me->stop();
                                       me->reportFailure(text);
                                   });
}

} // namespace quorvane::audio
