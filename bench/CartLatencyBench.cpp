// Not a Google Benchmark: a cart pad fired in the whole station on a private sound server, at
// the station's default output buffer and at 256 frames. The pad holds a 1 kHz tone; the
// station sink's monitor is recorded throughout, and for each press it finds the tone's onset
// there. Prints, per buffer, the time from the press to the tone arriving at the sink's
// monitor (mean, min and max over the presses) beside the goal of 20 ms, how long the press
// held the main thread, and the sound the output keeps queued ahead (two requests), which a
// press made just after a request waits behind.
//   cart_latency_bench [--buffers 1024,256] [--presses N]
#include "PrivateSoundServer.h"
#include "SinkLatency.h"
#include "audio/device/SoundServer.h"
#include "carts/CartBank.h"
#include "core/AppPaths.h"
#include "core/Database.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "playout/PlayoutEngine.h"
#include "support/SourceRecorder.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "support/ToneSpan.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

using namespace quorvane;
namespace sig = test::signals;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kRate = 48000;
constexpr double kToneHz = 1000;
constexpr double kToneSeconds = 0.5;
constexpr double kGoalMs = 20;

struct Measured {
    int buffer = 0;
    std::vector<double> latenciesMs;
    std::vector<double> pressMs; // the main thread inside trigger()
    bool ok = false;
};

Measured measure(audio::SoundServer& sound, Database& db, const QString& toneFile, int buffer, int presses)
{
    Measured result;
    result.buffer = buffer;
    settings::stationOutputBufferFrames.write(buffer);
    PlayoutEngine::Options options;
    options.soundServer = &sound;
    PlayoutEngine engine(std::move(options));
    engine.setOutputDevice("station", false);
    CartBank bank(engine, db);
    if (!bank.assign(0, toneFile)) {
        std::fprintf(stderr, "cart_latency_bench: %s\n", qPrintable(engine.status()));
        return result;
    }
    // On air the output runs all the time: a press never waits for it to start.
    engine.ensureRunning();
    test::SourceRecorder air(sound.connection(), "station.monitor");
    if (!air.started())
        return result;
    // A second of the station's silence first, so the output and the recording are steady.
    for (int i = 0; i < 500 && air.frames() < kRate; ++i)
        bench::runEventsFor(0.01, 2);
    std::vector<std::pair<int64_t, Clock::time_point>> pressed;
    for (int p = 0; p < presses; ++p) {
        // Pressed at a time unrelated to the output's requests, as an operator would.
        bench::runEventsFor(0.2 + 0.037 * p, 2);
        const int64_t recordedBefore = air.frames();
        const auto at = Clock::now();
        bank.trigger(0);
        result.pressMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - at).count());
        pressed.push_back({recordedBefore, at});
        bench::runEventsFor(kToneSeconds + 0.3, 2);
        bank.checkEnds();
        bank.stopCart(0);
    }
    bench::runEventsFor(0.2, 2);
    const test::Samples aired = air.finish();
    for (const auto& [from, at] : pressed) {
        const int64_t onset = test::ToneSpan::onsetAfter(aired, from, 0.01f);
        if (onset < 0) {
            std::fprintf(stderr, "cart_latency_bench: the cart was not heard at %d frames\n", buffer);
            return result;
        }
        result.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(air.arrivalOf(onset) - at).count());
    }
    result.ok = true;
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> buffers;
    int presses = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--buffers") == 0)
            buffers = bench::parseBuffers(argv[i + 1]);
        else if (std::strcmp(argv[i], "--presses") == 0)
            presses = std::max(1, std::atoi(argv[i + 1]));
    }

    bench::PrivateSoundServer server;
    if (!server.running)
        return 1;
    test::TempStation station;
    registerStationDefaults(UserDefaults::standard());
    if (buffers.empty())
        buffers = {settings::stationOutputBufferFrames.read(), 256};
    audio::SoundServer sound;
    if (!sound.connection().isConnected()) {
        std::fprintf(stderr, "cart_latency_bench: %s\n", qPrintable(sound.connection().status()));
        return 1;
    }
    Database db(AppPaths::databasePath());
    const QString toneFile = station.path("cart.wav");
    const test::Samples tone = sig::sine(kToneHz, kToneSeconds, int(kRate), -6);
    if (!test::writeWav(toneFile, {tone, tone}, int(kRate)))
        return 1;

    std::printf("cart pad -> station sink's monitor on a private sound server, %d presses per buffer\n",
                presses);
    std::printf("%-8s %-10s %-10s %-10s %-8s %-10s %-10s\n", "buffer", "latency", "min", "max", "goal",
                "press ms", "queued ms");
    bool ok = true;
    for (const int buffer : buffers) {
        const Measured m = measure(sound, db, toneFile, buffer, presses);
        ok = ok && m.ok;
        if (!m.ok)
            continue;
        const auto [lo, hi] = std::minmax_element(m.latenciesMs.begin(), m.latenciesMs.end());
        std::printf("%-8d %-10.1f %-10.1f %-10.1f < %-6.0f %-10.2f %-10.1f\n", buffer,
                    bench::mean(m.latenciesMs), *lo, *hi, kGoalMs, bench::mean(m.pressMs),
                    2 * buffer * 1000 / kRate);
    }
    return ok ? 0 : 1;
}
