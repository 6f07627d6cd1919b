#pragma once

#include "audio/device/SinkList.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvane {

/// The choice of an output that is never the air, for hearing a file privately.
namespace PrivateOutput {

/// What the choice needs to know of one sink.
using Device = audio::SinkInfo;

/// The first candidate that yields a usable device (absent candidates are skipped). A
/// candidate is refused when it is the program device or virtual (a null sink, or "BlackHole"
/// in its name in any case). A combine sink stands for its first member that is not virtual,
/// has channels and is not the program device, but only when one of its members is virtual
/// (the air's part); a combine sink of real devices alone is refused.
std::optional<uint32_t> choose(const std::vector<std::optional<uint32_t>>& candidates,
                               std::optional<uint32_t> program, const std::vector<Device>& devices);

/// What the operator is told when choose() finds nothing, beginning "No private output: ":
/// why each candidate was refused, by its name (the air's own output, a virtual one, …), so
/// the one to change can be found. When every candidate was the air, the short sentence
/// that the headphones are also the on-air output.
QString refusalMessage(const std::vector<std::optional<uint32_t>>& candidates,
                       std::optional<uint32_t> program, const std::vector<Device>& devices);

/// The sound server's sinks as the choice sees them (empty without a server).
inline std::vector<Device> serverDevices()
{
    return audio::SinkList::server();
}

} // namespace PrivateOutput

} // namespace quorvane
