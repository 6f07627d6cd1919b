#include "carts/PrivateOutput.h"

#include "audio/device/AudioDevices.h"

#include <algorithm>
#include <cctype>

namespace quorvane::PrivateOutput {

namespace {

bool virtualDevice(const Device& d)
{
    std::string lower = d.name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return d.isVirtual || lower.find("blackhole") != std::string::npos;
}

const Device* find(const std::vector<Device>& devices, uint32_t id)
{
    const auto it =
        std::find_if(devices.begin(), devices.end(), [id](const Device& d) { return d.id == id; });
    return it == devices.end() ? nullptr : &*it;
}

/// What a candidate yields: itself, a member of it, or nothing.
std::optional<uint32_t> usable(uint32_t candidate, std::optional<uint32_t> program,
                               const std::vector<Device>& devices)
{
    if (candidate == program)
        return std::nullopt;
    const Device* device = find(devices, candidate);
    if (!device || virtualDevice(*device))
        return std::nullopt;
    if (device->members.empty())
        return device->channels > 0 ? std::optional(candidate) : std::nullopt;
    bool holdsAir = false;
    std::optional<uint32_t> pick;
    for (uint32_t id : device->members) {
        const Device* member = find(devices, id);
        if (!member)
            continue;
        if (virtualDevice(*member)) {
            holdsAir = true;
            continue;
        }
        if (!pick && member->channels > 0 && id != program)
            pick = id;
    }
    return holdsAir ? pick : std::nullopt;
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

std::vector<Device> serverDevices()
{
    std::vector<Device> devices;
    for (const auto& info : audio::AudioDevices::outputDevices())
        devices.push_back(
            {info.id, info.name, info.channels, info.isVirtual, audio::AudioDevices::subDevices(info.id)});
    return devices;
}

} // namespace quorvane::PrivateOutput
