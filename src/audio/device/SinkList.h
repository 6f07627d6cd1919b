#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::audio {

/// One sink as the private outputs (headphones, audition) see it, with the members of a
/// combine sink, so a split of the air and a real device can be recognised.
struct SinkInfo {
    uint32_t id = 0;
    /// The description the operator sees.
    std::string name;
    int channels = 0;
    /// A null sink, or a device named after the virtual driver.
    bool isVirtual = false;
    /// A combine sink's members, in order; empty for a plain device.
    std::vector<uint32_t> members;
    /// The persistent name the streams open it by.
    std::string uid;
};

/// A combine sink's two sides: the first virtual member (the air, which other software
/// records) and the first other member with channels (a real device).
struct SplitParts {
    uint32_t air = 0;
    uint32_t listener = 0;
};

namespace SinkList {

/// Virtual: a null sink, or a name holding "BlackHole" in any case.
bool isVirtual(const SinkInfo& sink);
const SinkInfo* find(const std::vector<SinkInfo>& sinks, uint32_t id);
/// The split that `combine` makes, when it has both sides; a real member equal to `skip`
/// does not count (members not in `sinks` are passed over).
std::optional<SplitParts> split(const SinkInfo& combine, const std::vector<SinkInfo>& sinks,
                                std::optional<uint32_t> skip = std::nullopt);
/// The sound server's sinks (empty without a server).
std::vector<SinkInfo> server();

} // namespace SinkList
} // namespace quorvane::audio
