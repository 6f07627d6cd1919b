#include "carts/PrivateOutput.h"

namespace quorvane::PrivateOutput {

namespace {

/// What a candidate yields: itself, a member of it, or nothing.
std::optional<uint32_t> usable(uint32_t candidate, std::optional<uint32_t> program,
                               const std::vector<Device>& devices)
{
    if (candidate == program)
        return std::nullopt;
    const Device* device = audio::SinkList::find(devices, candidate);
    if (!device || audio::SinkList::isVirtual(*device))
        return std::nullopt;
    if (device->members.empty())
        return device->channels > 0 ? std::optional(candidate) : std::nullopt;
    const auto parts = audio::SinkList::split(*device, devices, program);
    return parts ? std::optional(parts->listener) : std::nullopt;
}

} // namespace

std::optional<uint32_t> choose(const std::vector<std::optional<uint32_t>>& candidates,
                               std::optional<uint32_t> program, const std::vector<Device>& devices)
{
    for (const auto& candidate : candidates)
        if (candidate)
            if (const auto device = usable(*candidate, program, devices))
                return device;
    return std::nullopt;
}

} // namespace quorvane::PrivateOutput
