#pragma once

#include "audio/device/Output.h"
#include "audio/graph/Graph.h"

#include <memory>
#include <string>
#include <vector>

namespace quorvane::test {

// Stands in for the sound server's playback streams of a private graph: it starts or
// refuses as told, remembers the sink each output was opened on, renders on demand and can
// fail as a stream does when its sink goes away.
struct TestOutputs {
    bool refuse = false;
    std::vector<std::string> sinks; // the sink of every output opened, in order
    int running = 0;

    struct Output : audio::Output {
        Output(audio::Graph& graph, TestOutputs& owner) : audio::Output(graph), owner(owner) {}
        ~Output() override
        {
            stop();
            if (owner.last == this)
                owner.last = nullptr;
        }
        bool start(std::string*) override
        {
            if (!on)
                ++owner.running, ++starts;
            on = true;
            return true;
        }
        void stop() override
        {
            if (on)
                --owner.running;
            on = false;
        }
        bool isRunning() const override { return on; }
        // The sink went away under the stream.
        void fail()
        {
            stop();
            reportFailure("The output device is gone.");
        }
        std::vector<float> render(int64_t frames)
        {
            std::vector<float> out(size_t(frames * graph().channels()));
            graph().render(out.data(), frames, audio::Graph::Mode::Offline);
            return out;
        }
        TestOutputs& owner;
        bool on = false;
        int starts = 0;
    };
    Output* last = nullptr;

    std::unique_ptr<audio::Output> open(audio::Graph& graph, const std::string& sink, std::string* error)
    {
        sinks.push_back(sink);
        if (refuse) {
            *error = "The audio system refused that output device (" + sink + ").";
            return nullptr;
        }
        auto output = std::make_unique<Output>(graph, *this);
        output->start(nullptr);
        last = output.get();
        return output;
    }
};

} // namespace quorvane::test
