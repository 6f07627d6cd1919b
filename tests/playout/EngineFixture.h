#pragma once

#include "core/Clock.h"
#include "playout/PlayoutEngine.h"
#include "core/StationDefaults.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "core/UserDefaults.h"
#include "audio/device/OfflineOutput.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace quorvane::test {

/// A station engine on an offline output, driven by hand: each step advances the simulated
/// clock by one tick, renders exactly one tick of frames and runs the tick. Tracks are WAV
/// files of constant levels, so the rendered samples read back each deck's volume directly.
class EngineTest : public ::testing::Test {
protected:
    static constexpr int kRate = 48000;
    static constexpr int kTickFrames = kRate / PlayoutEngine::kTickHz;

    void SetUp() override
    {
        registerStationDefaults(UserDefaults::standard());
        engine = makeEngine();
    }

    std::unique_ptr<PlayoutEngine> makeEngine(PlayoutEngine::OutputFactory factory = {})
    {
        PlayoutEngine::Options options;
        options.startTimer = false;
        options.defaults = &defaults;
        options.makeOutput = factory ? std::move(factory) : [](audio::Graph& g, const QString&) {
            return std::unique_ptr<audio::Output>(std::make_unique<audio::OfflineOutput>(g));
        };
        return std::make_unique<PlayoutEngine>(std::move(options));
    }

    /// Changes some of the engine's hooks and keeps the others.
    template <typename F> void editHooks(F edit)
    {
        PlayoutHooks hooks = engine->hooks();
        edit(hooks);
        engine->setHooks(std::move(hooks));
    }

    /// Runs `n` ticks; returns the frames they rendered, one list per channel.
    std::vector<Samples> run(int n = 1)
    {
        std::vector<Samples> out(2);
        for (int i = 0; i < n; ++i) {
            clock.advance(1.0 / PlayoutEngine::kTickHz);
            const auto frames = engine->renderOffline(kTickFrames);
            for (size_t c = 0; c < frames.size() && c < 2; ++c)
                out[c].insert(out[c].end(), frames[c].begin(), frames[c].end());
            QCoreApplication::processEvents();
            engine->tick();
        }
        return out;
    }

    /// Ticks until `done` holds (at most `limit` ticks); false when it never did.
    template <typename F> bool runUntil(F done, int limit = 3000)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            run();
        }
        return done();
    }

    /// A track of `seconds` whose left channel holds `left` and right `right` throughout.
    Track levelTrack(const QString& name, double seconds, float left, float right)
    {
        const size_t n = size_t(seconds * kRate);
        Track t;
        t.path = station.path(name + ".wav");
        if (!writeWav(t.path, {Samples(n, left), Samples(n, right)}, kRate))
            ADD_FAILURE() << "could not write " << name.toStdString();
        t.title = name;
        t.artist = "Test";
        t.duration = seconds;
        t.cueIn = 0;
        t.cueOut = -1;
        return t;
    }

    static float last(const Samples& s) { return s.empty() ? 0 : s.back(); }

    TempStation station;
    /// The engine's own settings, which a test changes while the engine runs.
    UserDefaults defaults{station.path("defaults.json")};
    SimulatedClock clock{1'000'000};
    std::unique_ptr<PlayoutEngine> engine;
};

} // namespace quorvane::test
