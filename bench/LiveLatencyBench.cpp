// Not a Google Benchmark: the microphone on air through the whole station on a private sound
// server, at each station output buffer, idle and with every core busy. A 1 kHz tone is played
// into the capture source ("micfeed") while both that source and the station sink's monitor
// are recorded; for each buffer it prints the latency from the tone's onset in the source to
// its onset on air, the share of the tone's span in silent runs (8 samples or more below
// −90 dBFS) and the lag the station's reader kept, beside the goals: 0 gaps, and a latency of
// at most the output's buffer (two requests) + the input's fragment + 10 ms.
//   live_latency_bench [--buffers 256,1024,2048,4096] [--tones N]
#include "CpuBurner.h"
#include "PrivateSoundServer.h"
#include "SinkLatency.h"
#include "audio/device/SoundServer.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "playout/PlayoutEngine.h"
#include "support/SourceRecorder.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "support/ToneSpan.h"
#include "voice/FastMicInput.h"
#include "voice/LiveMic.h"
#include "voice/MicRingNode.h"
#include "voice/VoiceFXStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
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

constexpr double kRate = 48000;
constexpr double kToneHz = 1000;
constexpr double kToneSeconds = 1.5;
constexpr int kFeedRate = 44100;

struct Measured {
    int buffer = 0;
    std::vector<double> latenciesMs;
    double silentShare = 0;
    int64_t lagFrames = 0;
    bool ok = false;
};

Measured measure(audio::SoundServer& sound, VoiceFXStore& fx, const QString& toneFile, int buffer, int tones)
{
    Measured result;
    result.buffer = buffer;
    settings::stationOutputBufferFrames.write(buffer);
    PlayoutEngine::Options options;
    options.soundServer = &sound;
    options.startTimer = false;
    PlayoutEngine engine(std::move(options));
    engine.setOutputDevice("station", false);
    auto fast = std::make_shared<FastMicInput>(
        FastMicInput::pulseDevices([&sound]() -> audio::PulseContext& { return sound.connection(); }));
    LiveMic live(engine, fx, fast);
    live.setUseFX(false);
    live.goOnAir();
    for (int i = 0; i < 400 && live.starting(); ++i)
        bench::runEventsFor(0.01, 5);
    if (!live.onAir()) {
        std::fprintf(stderr, "live_latency_bench: %s\n", qPrintable(live.status()));
        return result;
    }
    double silent = 0;
    for (int t = 0; t < tones; ++t) {
        test::SourceRecorder source(sound.connection(), "micfeed.monitor");
        test::SourceRecorder air(sound.connection(), "station.monitor");
        if (!source.started() || !air.started())
            return result;
        // A second on both recordings first: the readers learn the bursts while the
        // microphone carries silence.
        for (int i = 0; i < 500 && (source.frames() < kRate || air.frames() < kRate); ++i)
            bench::runEventsFor(0.01, 5);
        QProcess player;
        player.start("paplay", {"--device=micfeed", toneFile});
        player.waitForStarted(5000);
        while (player.state() != QProcess::NotRunning)
            bench::runEventsFor(0.05, 5);
        bench::runEventsFor(0.5, 5);
        const test::Samples heard = source.finish();
        const test::Samples aired = air.finish();
        const int64_t inSource = test::ToneSpan::onsetAfter(heard, 0, 0.01f);
        const test::ToneSpan span = test::ToneSpan::of(aired, kToneHz, kRate);
        if (inSource < 0 || span.onset < 0) {
            std::fprintf(stderr, "live_latency_bench: the tone was not heard at %d frames\n", buffer);
            return result;
        }
        result.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(air.arrivalOf(span.onset) - source.arrivalOf(inSource))
                .count());
        silent += span.silentShare;
    }
    result.silentShare = silent / tones;
    if (const auto* node = dynamic_cast<const MicRingNode*>(live.sourceNode()))
        result.lagFrames = node->lagFrames();
    live.goOffAir("Mic is off air.");
    result.ok = true;
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> buffers{256, 1024, 2048, 4096};
    int tones = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--buffers") == 0)
            buffers = bench::parseBuffers(argv[i + 1]);
        else if (std::strcmp(argv[i], "--tones") == 0)
            tones = std::max(1, std::atoi(argv[i + 1]));
    }

    bench::PrivateSoundServer server;
    if (!server.running)
        return 1;
    test::TempStation station;
    registerStationDefaults(UserDefaults::standard());
    audio::SoundServer sound;
    if (!sound.connection().isConnected()) {
        std::fprintf(stderr, "live_latency_bench: %s\n", qPrintable(sound.connection().status()));
        return 1;
    }
    VoiceFXStore fx;
    const QString toneFile = station.path("tone.wav");
    if (!test::writeWav(toneFile, {sig::sine(kToneHz, kToneSeconds, kFeedRate, -6)}, kFeedRate, true))
        return 1;
    // The microphone carries exact zeros all the time, as a real input delivers blocks.
    QProcess zeros;
    zeros.start("pacat", {"--playback", "--raw", "--device=micfeed", "--format=float32le", "--rate=44100",
                          "--channels=1", "--latency-msec=20", "/dev/zero"});
    zeros.waitForStarted(5000);

    std::printf("mic -> air on a private sound server, voice FX off, %d tones per buffer\n", tones);
    std::printf("%-6s %-8s %-8s %-10s %-10s %-10s %-10s %-12s %-8s\n", "load", "buffer", "lag", "latency",
                "min", "max", "goal", "gaps", "goal");
    bool ok = true;
    for (const bool busy : {false, true}) {
        std::unique_ptr<bench::CpuBurner> burner;
        if (busy)
            burner = std::make_unique<bench::CpuBurner>();
        for (const int buffer : buffers) {
            const Measured m = measure(sound, fx, toneFile, buffer, tones);
            ok = ok && m.ok;
            if (!m.ok)
                continue;
            const auto [lo, hi] = std::minmax_element(m.latenciesMs.begin(), m.latenciesMs.end());
            const double goal = (2.0 * buffer + FastMicInput::kFragmentFrames) * 1000 / kRate + 10;
            std::printf("%-6s %-8d %-8lld %-10.1f %-10.1f %-10.1f %-10.1f %-12.4f %-8s\n",
                        busy ? "busy" : "idle", buffer, (long long)m.lagFrames, bench::mean(m.latenciesMs),
                        *lo, *hi, goal, m.silentShare * 100, "0 %");
        }
    }
    zeros.kill();
    zeros.waitForFinished(5000);
    return ok ? 0 : 1;
}
