/*
 * Pulls the graph on the calling thread in steps of at most one block, with no clock to wait for.
 * The pointer overload does the rendering and the others go through it, so each drains the taps
 * block by block. None of them needs start() first.
 */
#include "audio/device/OfflineOutput.h"

#include "audio/graph/Graph.h"

#include <algorithm>

namespace quorvane::audio {

bool OfflineOutput::start(std::string*)
{
    m_running = true;
    return true;
}

void OfflineOutput::render(float* out, int64_t frames)
{
    // A block at a time, each drained at once: this thread delivers the taps, so their rings
    // never fill however much is asked for, and the tap worker is not woken per block.
    const int channels = graph().channels();
    const int block = graph().blockFrames();
    for (int64_t done = 0; done < frames; done += block) {
        // With blocks of 512, 1000 frames render as 512 and then 488.
        const int64_t n = std::min<int64_t>(block, frames - done);
        graph().render(out + done * channels, n, Graph::Mode::Offline, Graph::TapDelivery::Caller);
        graph().drainTaps();
    }
}

std::vector<float> OfflineOutput::render(int64_t frames)
{
    // A negative count gives an empty vector, and the render loop then does nothing.
    std::vector<float> out(size_t(std::max<int64_t>(0, frames)) * size_t(graph().channels()));
    render(out.data(), frames);
    return out;
}

std::vector<std::vector<float>> OfflineOutput::renderChannels(int64_t frames)
{
    const int channels = graph().channels();
    const std::vector<float> interleaved = render(frames);
    std::vector<std::vector<float>> out(size_t(channels),
                                        std::vector<float>(size_t(std::max<int64_t>(0, frames))));
    // With two channels, frame 3 of channel 1 sits at 3 * 2 + 1 = 7.
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[size_t(c)][size_t(i)] = interleaved[size_t(i * channels + c)];
    return out;
}

bool OfflineOutput::render(int64_t frames, const std::function<bool(const float*, int64_t)>& sink)
{
    const int block = graph().blockFrames();
    // Refilled for each piece, so the sink must use or copy the samples before it returns.
    std::vector<float> buffer(size_t(block) * size_t(graph().channels()));
    for (int64_t done = 0; done < frames;) {
        const int64_t n = std::min<int64_t>(block, frames - done);
        render(buffer.data(), n);
        if (!sink(buffer.data(), n))
            return false;
        done += n;
    }
    return true;
}

} // namespace quorvane::audio
