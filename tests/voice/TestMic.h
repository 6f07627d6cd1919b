#pragma once

#include "voice/FastMicInput.h"

#include <memory>
#include <string>

namespace quorvane::test {

// Stands in for the sound server's input: opening and starting succeed or fail as told; the
// test delivers the blocks itself through FastMicInput::pull().
struct TestMic {
    bool opens = true;
    bool starts = true;
    int open = 0; // devices open now
    int opened = 0;

    FastMicInput::DeviceFactory factory()
    {
        return [this](double, FastMicInput::BlockHandler, std::string* error) -> std::unique_ptr<FastMicInput::Device> {
            if (!opens) {
                *error = "No microphone found — check the input device in the sound settings.";
                return nullptr;
            }
            return std::make_unique<Device>(*this);
        };
    }
    struct Device : FastMicInput::Device {
        explicit Device(TestMic& mic) : mic(mic) { ++mic.open, ++mic.opened; }
        ~Device() override { --mic.open; }
        bool start(std::string* error) override
        {
            if (!mic.starts)
                *error = "Couldn't open the microphone (start, error -3).";
            return mic.starts;
        }
        void stop() override {}
        TestMic& mic;
    };
};

} // namespace quorvane::test
