// Fuzz target: the weekly schedule text reader, fed any bytes as UTF-8 text against a few
// clocks, some of whose names are prefixes of others.
#include "scheduling/ScheduleTextFormat.h"

#include <cstddef>
#include <cstdint>

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<HourClock> clocks = {
        {1, "Music", {}}, {2, "Music Hour", {}}, {3, "News | Talk", {}}, {4, "=", {}}, {5, "", {}}};
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const ScheduleTextFormat::ParseResult result = ScheduleTextFormat::parse(text, clocks);
    for (const ScheduleTextFormat::Assignment& a : result.assignments) {
        // Every accepted cell names a real day and hour.
        if (a.day < 0 || a.day > 6 || a.hour < 0 || a.hour > 23)
            __builtin_trap();
    }
    return 0;
}
