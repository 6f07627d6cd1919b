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
    std::string openError = "No microphone found — check the input device in the sound settings.";
    int open = 0; // devices open now
    int opened = 0;
    int started = 0;
    struct Device;
    Device* last = nullptr; // the device open now

    FastMicInput::DeviceFactory factory()
    {
        return [this](double, FastMicInput::BlockHandler,
                      std::string* error) -> std::unique_ptr<FastMicInput::Device> {
            if (!opens) {
                *error = openError;
                return nullptr;
            }
            return std::make_unique<Device>(*this);
        };
    }
    struct Device : FastMicInput::Device {
        explicit Device(TestMic& mic) : mic(mic) { ++mic.open, ++mic.opened, mic.last = this; }
        ~Device() override
        {
            --mic.open;
            if (mic.last == this)
                mic.last = nullptr;
        }
        bool start(std::string* error) override
        {
            if (!mic.starts)
                *error = "Couldn't open the microphone (start, error -3).";
            mic.started += mic.starts;
            return mic.starts;
        }
        void stop() override {}
        // Unplugged: the stream ends by itself.
        void vanish() { reportGone(); }
        TestMic& mic;
    };
};

} // namespace quorvane::test
