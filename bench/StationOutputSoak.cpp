// Not a Google Benchmark: the station output played on a private sound server while every
// core is busy, once at the station's default buffer and once at 256 frames. For each it
// prints the underruns the output counted and the silence found in what the sink's monitor
// recorded (runs of 3 or more exact zeros in a steady tone). The goal is 0 and 0 at the
// default.
//   station_output_soak_bench [--seconds N] [--frames F]
// --seconds shortens the run (600 by default: half for each buffer); --frames tries another
// buffer in place of the default.
#include "CpuBurner.h"
#include "core/StationDefaults.h"
#include "audio/device/PulseContext.h"
#include "audio/device/PulseInput.h"
#include "audio/device/PulseOutput.h"
#include "audio/graph/Graph.h"
#include "audio/graph/MixerNode.h"
#include "audio/graph/Node.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

using namespace quorvane;
using namespace quorvane::audio;

namespace {

/// A steady sine on every channel: a sample of exactly zero comes at most once in a row.
class SineNode : public Node {
protected:
    void process(std::span<Node* const>, int frames) override
    {
        const double step = 2 * std::numbers::pi * 440.0 / sampleRate();
        for (int i = 0; i < frames; ++i) {
            const float v = float(0.25 * std::sin(m_phase));
            m_phase = std::fmod(m_phase + step, 2 * std::numbers::pi);
            for (int c = 0; c < channels(); ++c)
                outputBuffer().channel(c)[i] = v;
        }
    }

private:
    double m_phase = 0.5;
};

/// Counts the silence in a recording of the tone, from the first sound on (main-loop thread).
struct SilenceCounter {
    bool heard = false;
    int64_t zeros = 0;
    int64_t silentFrames = 0;
    int64_t gaps = 0;
    void push(float v)
    {
        if (v != 0.0f) {
            if (zeros >= 3) {
                silentFrames += zeros;
                ++gaps;
            }
            zeros = 0;
            heard = true;
        } else if (heard) {
            ++zeros;
        }
    }
};

struct Result {
    int requested = 0;
    int granted = 0;
    int64_t underruns = 0;
    SilenceCounter silence;
    bool ok = false;
};

Result play(int requestFrames, double seconds)
{
    Result result;
    Graph graph(48000, 2, 256);
    graph.connect(graph.add<SineNode>(), graph.mainMixer());
    PulseContext context;
    PulseInput monitor(context, "station.monitor", 48000, 2);
    monitor.setBlockHandler([&result](float* samples, int64_t frames) {
        for (int64_t i = 0; i < frames; ++i)
            result.silence.push(samples[2 * i]);
    });
    PulseOutput output(graph, context, "station", StreamIdentity::stationOutput(), requestFrames);
    std::string error;
    if (!monitor.start(&error) || !output.start(&error)) {
        std::fprintf(stderr, "station_output_soak_bench: %s\n", error.c_str());
        return result;
    }
    result.requested = output.requestFrames();
    result.granted = output.grantedRequestFrames();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    result.underruns = output.underruns();
    output.stop();
    QThread::msleep(300); // the monitor hears the last of the tone
    monitor.stop();
    result.ok = true;
    return result;
}

bool pulse(const char* action, const QString& dir)
{
    return QProcess::execute(QStringLiteral(QUORVANE_PULSE_SCRIPT), {QString::fromLatin1(action), dir}) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    double seconds = 600;
    int frames = settings::stationOutputBufferFrames.read();
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(2.0, std::atof(argv[i + 1]));
        else if (std::strcmp(argv[i], "--frames") == 0)
            frames = std::atoi(argv[i + 1]);
    }

    QTemporaryDir dir;
    if (!dir.isValid() || !pulse("start", dir.path()))
        return 1;
    qputenv("PULSE_SERVER", ("unix:" + dir.path() + "/native").toUtf8());
    qputenv("PULSE_RUNTIME_PATH", (dir.path() + "/run").toUtf8());

    std::vector<Result> results;
    size_t burners = 0;
    {
        bench::CpuBurner burner;
        burners = burner.threads();
        for (int asked : {frames, 256})
            results.push_back(play(asked, seconds / 2));
    }
    pulse("stop", dir.path());

    std::printf("station output under load: %zu busy threads, %.0f s per buffer\n", burners, seconds / 2);
    std::printf("%-10s %-8s %-10s %-12s %-10s\n", "frames", "granted", "underruns", "silence ms", "gaps");
    bool ok = true;
    for (const Result& r : results) {
        ok = ok && r.ok;
        std::printf("%-10d %-8d %-10lld %-12.1f %-10lld\n", r.requested, r.granted, (long long)r.underruns,
                    double(r.silence.silentFrames) * 1000.0 / 48000.0, (long long)r.silence.gaps);
    }
    return ok ? 0 : 1;
}
