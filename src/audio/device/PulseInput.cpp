/*
 * Records from one source and passes each block on: onRead() copies it into m_scratch, lets the
 * handler alter it there, then writes it to the rings. start() and stop() change the stream under
 * the main loop's lock, which the callbacks also run under, so the two sides never overlap. Rings
 * and block handler have to be set before start(), since addRing() and setBlockHandler() ignore
 * calls while a stream exists.
 */
#include "audio/device/PulseInput.h"

#include "audio/device/PulseContext.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

namespace quorvane::audio {

namespace {
// The largest block the server hands over at once, with room to spare.
constexpr size_t kScratchFrames = 16384;
} // namespace

// The limits matter to the buffers: 0 channels becomes 1, 12 becomes 8, and m_scratch is sized
// from that clamped count, so 2 channels give 16384 × 2 = 32768 floats. m_channels is declared
// ahead of m_scratch and so is set first.
PulseInput::PulseInput(PulseContext& context, std::string sourceName, double sampleRate, int channels,
                       StreamIdentity identity, int fragmentFrames)
    : m_context(context), m_sourceName(std::move(sourceName)), m_identity(identity),
      m_rate(sampleRate > 0 ? sampleRate : 48000), m_channels(std::clamp(channels, 1, 8)),
      m_fragmentFrames(std::clamp(fragmentFrames, 64, 16384)), m_scratch(kScratchFrames * size_t(m_channels)),
      m_self(std::make_shared<PulseInput*>(this))
{}

PulseInput::~PulseInput()
{
    stop();
}

void PulseInput::addRing(std::shared_ptr<SampleRing> ring)
{
    if (!m_stream && ring)
        m_rings.push_back(std::move(ring));
}

void PulseInput::setBlockHandler(std::function<void(float*, int64_t)> handler)
{
    if (!m_stream)
        m_handler = std::move(handler);
}

bool PulseInput::start(std::string* error)
{
    if (m_stream)
        return true;
    if (!m_context.isConnected()) {
        if (error)
            *error = "No sound server is running.";
        return false;
    }
    PulseContext::Lock lock(m_context);
    m_stream = m_context.newFloatStream(m_identity, m_rate, m_channels, "input", error);
    if (!m_stream)
        return false;
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    // The size is in bytes: 256 frames of 2 channels at 4 bytes each ask for 2048.
    attr.fragsize = uint32_t(m_fragmentFrames) * uint32_t(pa_frame_size(pa_stream_get_sample_spec(m_stream)));
    pa_stream_set_state_callback(m_stream, &PulseInput::onState, this);
    pa_stream_set_read_callback(m_stream, &PulseInput::onRead, this);
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    bool ok = pa_stream_connect_record(m_stream, m_sourceName.empty() ? nullptr : m_sourceName.c_str(), &attr,
                                       flags) >= 0;
    ok = ok && m_context.waitForStream(m_stream);
    if (!ok) {
        if (error)
            *error = "Couldn't record from the input device (" +
                     (m_sourceName.empty() ? "default" : m_sourceName) +
                     "): " + pa_strerror(pa_context_errno(m_context.context())) + ".";
        PulseContext::releaseStream(m_stream);
        return false;
    }
    // From here on, a bad stream state counts as a loss and leads to the failure handler.
    m_ready = true;
    return true;
}

void PulseInput::stop()
{
    if (!m_stream)
        return;
    PulseContext::Lock lock(m_context);
    m_ready = false;
    PulseContext::releaseStream(m_stream);
}

void PulseInput::onRead(pa_stream* stream, size_t, void* self)
{
    // Main-loop thread: no allocation, no waiting.
    auto* me = static_cast<PulseInput*>(self);
    const size_t frameBytes = sizeof(float) * size_t(me->m_channels);
    const void* data = nullptr;
    size_t bytes = 0;
    // A peek of 0 bytes means an empty buffer and must not be dropped, so it ends the loop; a hole
    // has a size and is dropped like data. 4096 bytes of stereo make 4096 / 8 = 512 frames.
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) >= 0 && bytes > 0) {
        if (data) {
            // A hole (data null) is skipped; blocks larger than the scratch are cut.
            const size_t frames = std::min(bytes / frameBytes, kScratchFrames);
            std::memcpy(me->m_scratch.data(), data, frames * frameBytes);
            if (me->m_handler)
                me->m_handler(me->m_scratch.data(), int64_t(frames));
            for (const auto& ring : me->m_rings)
                ring->write(me->m_scratch.data(), int64_t(frames));
        }
        pa_stream_drop(stream);
    }
}

void PulseInput::onState(pa_stream* stream, void* self)
{
    // The source went away or the server was lost: the owner hears of it on the main thread.
    auto* me = static_cast<PulseInput*>(self);
    me->m_context.watchStreamState(stream, me->m_ready, me->m_self, "input", me->m_sourceName,
                                   [me](const std::string& text) {
                                       // Stopped before the handler runs, so the handler sees
                                       // isRunning() false and can call start() again.
                                       me->stop();
                                       if (me->m_onFailure)
                                           me->m_onFailure(text);
                                   });
}

} // namespace quorvane::audio
