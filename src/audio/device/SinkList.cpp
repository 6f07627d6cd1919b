/*
 * Answers questions about a list of sinks, which server() builds from the output devices: split()
 * looks up each member of a combined sink with find() and sorts it with isVirtual() to pick one
 * virtual and one real sink.
 */
#include "audio/device/SinkList.h"

#include "audio/device/AudioDevices.h"

#include <algorithm>
#include <cctype>

namespace quorvane::audio::SinkList {

bool isVirtual(const SinkInfo& sink)
{
    std::string lower = sink.name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return sink.isVirtual || lower.find("blackhole") != std::string::npos;
}

// The pointer leads into `sinks`, so it lasts only while that vector is unchanged.
const SinkInfo* find(const std::vector<SinkInfo>& sinks, uint32_t id)
{
    const auto it = std::find_if(sinks.begin(), sinks.end(), [id](const SinkInfo& s) { return s.id == id; });
    return it == sinks.end() ? nullptr : &*it;
}

// The first fit in member order wins, and ids not in `sinks` are passed over. With members 5, 7,
// 9, where only 5 is virtual and `skip` is 7, the result is {5, 9} if 9 has channels.
std::optional<SplitParts> split(const SinkInfo& combine, const std::vector<SinkInfo>& sinks,
                                std::optional<uint32_t> skip)
{
    std::optional<uint32_t> air;
    std::optional<uint32_t> listener;
    for (uint32_t id : combine.members) {
        const SinkInfo* member = find(sinks, id);
        if (!member)
            continue;
        if (isVirtual(*member)) {
            if (!air)
                air = id;
        } else if (!listener && member->channels > 0 && id != skip) {
            listener = id;
        }
    }
    if (!air || !listener)
        return std::nullopt;
    return SplitParts{*air, *listener};
}

std::vector<SinkInfo> server()
{
    std::vector<SinkInfo> sinks;
    for (const auto& info : AudioDevices::outputDevices())
        sinks.push_back(
            {info.id, info.name, info.channels, info.isVirtual, AudioDevices::subDevices(info.id), info.uid});
    return sinks;
}

} // namespace quorvane::audio::SinkList
