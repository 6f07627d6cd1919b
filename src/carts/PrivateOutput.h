#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

/// The choice of an output that is never the air, for hearing a file privately.
namespace PrivateOutput {

/// What the choice needs to know of one sink.
struct Device {
    uint32_t id = 0;
    /// The description the operator sees.
    std::string name;
    int channels = 0;
    /// A null sink, or a device named after the virtual driver.
    bool isVirtual = false;
    /// A combine sink's members, in order; empty for a plain device.
    std::vector<uint32_t> members;
};

/// The first candidate that yields a usable device (absent candidates are skipped). A
/// candidate is refused when it is the program device or virtual (a null sink, or "BlackHole"
/// in its name in any case). A combine sink stands for its first member that is not virtual,
/// has channels and is not the program device, but only when one of its members is virtual
/// (the air's part); a combine sink of real devices alone is refused.
std::optional<uint32_t> choose(const std::vector<std::optional<uint32_t>>& candidates,
                               std::optional<uint32_t> program, const std::vector<Device>& devices);

/// The sound server's sinks as the choice sees them (empty without a server).
std::vector<Device> serverDevices();

} // namespace PrivateOutput

} // namespace quorvane
