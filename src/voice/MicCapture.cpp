/*
 * Puts each processed block into a queue on the sound server's thread, for the one graph node made
 * by makeSourceNode() to play.
 */
#include "voice/MicCapture.h"

#include "audio/graph/Graph.h"
#include "audio/graph/SourceNode.h"
#include "audio/rt/SampleRing.h"

namespace quorvane {

namespace {
// About 341 ms at 48 kHz: twice the largest block pull() accepts and eight times kMaxLagFrames.
constexpr int64_t kQueueFrames = 16384;
} // namespace

MicCapture::MicCapture(DeviceFactory devices)
    : MicInput(std::move(devices)), m_queue(std::make_shared<audio::SampleRing>(1, kQueueFrames))
{}

MicCapture::~MicCapture()
{
    stop();
}

audio::SourceNode* MicCapture::makeSourceNode(audio::Graph& graph)
{
    return graph.add<audio::SourceNode>(m_queue, kMaxLagFrames);
}

void MicCapture::deliver(const float* samples, int64_t frames)
{
    // A full queue (nobody reading) loses the newest frames: the reader skips to the
    // present anyway.
    m_queue->write(samples, frames);
}

std::string MicCapture::prepareFailure(const std::string& why) const
{
    // Matches the start of the text pulseDevices() gives when there is no default input; rewording
    // it there means changing it here too.
    if (why.rfind("No microphone found", 0) == 0)
        return why;
    return "Couldn't use the microphone: " + (why.empty() ? std::string("the input couldn't be added") : why);
}

std::string MicCapture::startFailure(const std::string&, bool) const
{
    return "The microphone didn't start. Check the input device in the sound settings.";
}

} // namespace quorvane
