/*
 * Connects the microphone input to a shared ring: deliver() writes each block into it, and
 * makeSourceNode() gives a graph a node that reads it.
 */
#include "voice/FastMicInput.h"

#include "audio/graph/Graph.h"
#include "voice/MicRing.h"
#include "voice/MicRingNode.h"

namespace quorvane {

FastMicInput::FastMicInput(DeviceFactory devices)
    : MicInput(std::move(devices)), m_ring(std::make_shared<MicRing>())
{}

FastMicInput::~FastMicInput()
{
    // Stopped here, while m_ring and the overrides still exist; in the base destructor deliver()
    // would no longer reach this class.
    stop();
}

MicRingNode* FastMicInput::makeSourceNode(audio::Graph& graph)
{
    return graph.add<MicRingNode>(m_ring);
}

void FastMicInput::deliver(const float* samples, int64_t frames)
{
    m_ring->write(samples, frames);
}

void FastMicInput::restartRing()
{
    m_ring->restart();
}

std::string FastMicInput::prepareFailure(const std::string& why) const
{
    return why.empty() ? "Couldn't open the microphone (open, error -1)." : why;
}

std::string FastMicInput::startFailure(const std::string& why, bool prepared) const
{
    // Checked first, so a start without preparation gets this text whatever `why` says.
    if (!prepared)
        return "Couldn't open the microphone (not prepared, error -1).";
    return why.empty() ? "Couldn't open the microphone (start, error -1)." : why;
}

} // namespace quorvane
