// The choice of a private output on device lists made by hand.
#include "carts/PrivateOutput.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using PrivateOutput::Device;

// 1 station speakers, 2 headphones, 3 a null sink, 4 a device named like the driver in
// lower case, 5 a combine of the null sink and the headphones, 6 a combine of two real
// devices, 7 a combine whose only real member has no channels, 8 a monitor box.
const std::vector<Device> devices = {
    {1, "Speakers", 2, false, {}, {}},
    {2, "Headphones", 2, false, {}, {}},
    {3, "Air", 2, true, {}, {}},
    {4, "blackhole 2ch", 2, false, {}, {}},
    {5, "Split", 2, false, {3, 2}, {}},
    {6, "Both", 2, false, {1, 2}, {}},
    {7, "Mute split", 2, false, {3, 9}, {}},
    {8, "Monitor", 2, false, {}, {}},
    {9, "Dead", 0, false, {}, {}},
};

// Device 5 combines null sink 3 with headphones 2. With the program on 3, asking for 5 gives 2,
// the part listeners don't hear; with the program on 2 itself, the same request gives nothing.
TEST(PrivateOutput, NeverChoosesTheAirOrAVirtualSink)
{
    const struct {
        const char* what;
        // Candidates stand in order of preference, and an empty entry is one that isn't set and is
        // stepped over: {nullopt, 8, 1} with the program on 1 gives 8.
        std::vector<std::optional<uint32_t>> candidates;
        // The device the program plays on. A candidate equal to it is refused; when it is empty
        // there is nothing to compare with, and speakers 1 are accepted.
        std::optional<uint32_t> program;
        std::optional<uint32_t> expected;
    } cases[] = {
        {"split headphones first", {2, 8, 1}, 5, 2},
        {"the split itself yields its real part", {5}, 3, 2},
        {"no headphone output: the monitor", {std::nullopt, 8, 1}, 1, 8},
        {"the default when it is not the air", {std::nullopt, std::nullopt, 2}, 1, 2},
        {"default = station output", {std::nullopt, std::nullopt, 1}, 1, std::nullopt},
        {"lower-case virtual name", {4}, 1, std::nullopt},
        {"null sink", {3}, 1, std::nullopt},
        {"combine without a virtual member", {6}, 3, std::nullopt},
        {"combine whose real member is the air", {5}, 2, std::nullopt},
        {"combine whose real member has no channels", {7}, 1, std::nullopt},
        {"unknown program device", {1}, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PrivateOutput::choose(c.candidates, c.program, devices), c.expected);
    }
}

// The message has one reason per distinct candidate, in candidate order and joined by semicolons.
// Empty entries add nothing, and a device that is asked for twice is named once.
TEST(PrivateOutput, ARefusalNamesEachOutputAndWhyItWasPassedOver)
{
    // Each refusal ends with this same advice, so the table holds only the part that differs.
    const QString advice = " Pick a monitor output in Studio (next to the Monitor button) or use a combined "
                           "output of a virtual sink and your headphones.";
    const struct {
        const char* what;
        std::vector<std::optional<uint32_t>> candidates;
        std::optional<uint32_t> program;
        // When the on-air device is the only candidate, the text speaks of the headphones and
        // names no device; beside other reasons it is named, as with Speakers. Id 42 is not in the
        // device list, so there is no name to show and the text says only that the output is gone.
        QString reasons;
    } cases[] = {
        {"only the air", {std::nullopt, std::nullopt, 1}, 1, "your headphones are also the on-air output"},
        {"the monitor output is a null sink, the default the air",
         {std::nullopt, 3, 1},
         1,
         "\u201CAir\u201D is a virtual output, so what plays there can reach the air; \u201CSpeakers\u201D "
         "is the "
         "on-air output"},
        {"the same sink asked twice is told once",
         {std::nullopt, 4, 4},
         1,
         "\u201Cblackhole 2ch\u201D is a virtual output, so what plays there can reach the air"},
        {"combines",
         {6, 7, 1},
         1,
         "\u201CBoth\u201D combines devices with no virtual one, so it can't keep the air apart; \u201CMute "
         "split\u201D has no part of its own beside the air; \u201CSpeakers\u201D is the on-air output"},
        {"no channels, and a device gone",
         {9, 42, 1},
         1,
         "\u201CDead\u201D has no output channels; an output chosen for it is gone; \u201CSpeakers\u201D is "
         "the "
         "on-air output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The refusal is asserted first, so a message is compared only for candidates that
        // choose() really turned down.
        ASSERT_EQ(PrivateOutput::choose(c.candidates, c.program, devices), std::nullopt);
        EXPECT_EQ(PrivateOutput::refusalMessage(c.candidates, c.program, devices),
                  "No private output: " + c.reasons + "." + advice);
    }
}

} // namespace
} // namespace quorvane
