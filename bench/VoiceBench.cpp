// Voice production: a minute of take through the whole voice chain (time against real time,
// peak memory), a station ID over a ten-minute bed (peak memory: only the span the bed needs
// is read), and the recorder's block handler (allocations on the input's thread).
#include "audio/rt/RtAllocGuard.h"
#include "voice/StationIDProducer.h"
#include "voice/TakeCapture.h"
#include "voice/VoiceFX.h"

#include "support/TempStation.h"
#include "support/TestSignals.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace quorvane;

namespace {

// Only the recorder's benchmark uses this; the sox commands spell out 44100 themselves, so a new
// rate has to be changed there too.
constexpr int kRate = 44100;

// The process's peak resident memory in MB since the last reset.
double peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The kernel writes the value in kB after some blanks, which stod skips, stopping at the unit:
    // 204800 kB comes back as 200.0.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Read just before resetPeak() as the baseline that the added_MB counters subtract from the peak.
double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Starts a new peak from what is resident now.
void resetPeak()
{
    // Writing 5 makes the kernel lower VmHWM to the present resident size. The temporary stream
    // closes at the end of the statement, so the reset has happened before the measured work
    // starts. A failed write goes unreported and leaves the older, higher peak standing.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Aborts on any non-zero status, so no benchmark goes on to measure a take that sox failed to
// write.
void run(const char* command)
{
    if (std::system(command) != 0)
        std::abort();
}

void VoiceFXProcessOneMinuteEverythingOn(benchmark::State& state)
{
    test::TempStation station;
    QDir().mkpath(station.appFolder() + "/Recordings");
    const QString take = station.appFolder() + "/Recordings/take.wav";
    run(("sox -n -r 44100 -c 1 -b 16 \"" + take.toStdString() +
         "\" synth 60 pinknoise vol 0.1 synth 60 sine amod 3 0.5 2>/dev/null")
            .c_str());
    VoiceFXSettings s;
    s.chorusOn = s.delayOn = s.reverbOn = true;
    s.reverbRoom = VoiceFXSettings::ReverbRoom::cathedral;
    double seconds = 0, peak = 0, before = 0;
    for (auto _ : state) {
        before = residentMegabytes();
        resetPeak();
        // Taken after the /proc reads, so they stay out of x_real_time.
        const auto start = std::chrono::steady_clock::now();
        VoiceFX::process(take, s);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = peakMegabytes();
    }
    // The 60 is the length of the generated take in seconds: processing it in 1.5 s gives 40.
    state.counters["x_real_time"] = 60.0 / seconds;
    state.counters["peak_MB"] = peak;
    state.counters["added_MB"] = peak - before;
}
// One pass, because each pass overwrites the figures and memory kept from an earlier one could
// raise the baseline.
BENCHMARK(VoiceFXProcessOneMinuteEverythingOn)->Iterations(1)->Unit(benchmark::kMillisecond);

void StationIDOverATenMinuteBed(benchmark::State& state)
{
    test::TempStation station;
    const QString folder = station.appFolder() + "/Recordings";
    QDir().mkpath(folder);
    const std::string bed = (folder + "/bed.wav").toStdString();
    const QString voice = folder + "/voice.wav";
    // 600 s of 16-bit stereo is about 101 MB of samples, so a bed read whole would stand out in
    // added_MB.
    run(("sox -n -r 44100 -c 2 -b 16 \"" + bed + "\" synth 600 sine 220 vol 0.3 2>/dev/null").c_str());
    run(("sox -n -r 44100 -c 1 -b 16 \"" + voice.toStdString() + "\" synth 10 sine 500 vol 0.5 2>/dev/null")
            .c_str());
    StationIDProduction p;
    p.bed = ProductionElement{QString::fromStdString(bed), "Bed", 0, 0};
    double peak = 0, before = 0;
    for (auto _ : state) {
        before = residentMegabytes();
        resetPeak();
        StationIDProducer::produce(voice, p);
        peak = peakMegabytes();
    }
    state.counters["peak_MB"] = peak;
    state.counters["added_MB"] = peak - before;
}
BENCHMARK(StationIDOverATenMinuteBed)->Iterations(1)->Unit(benchmark::kMillisecond);

void RecorderBlockHandler(benchmark::State& state)
{
    test::TempStation station;
    std::string error;
    auto capture = TakeCapture::create(station.path("take.m4a"), kRate, &error);
    if (!capture)
        std::abort();
    const test::Samples block = test::signals::sine(1000, 256.0 / kRate, kRate, -12);
    // Read after create(), so the setup's allocations stay out of the difference.
    const uint64_t before = audio::RtAllocGuard::allocations();
    for (auto _ : state) {
        audio::RtAllocGuard::Scope scope;
        capture->onBlock(block.data(), int64_t(block.size()));
    }
    // A total over the 2000 passes, not an average, taken before finish() can add its own.
    state.counters["allocations"] = double(audio::RtAllocGuard::allocations() - before);
    capture->finish(nullptr);
}
BENCHMARK(RecorderBlockHandler)->Iterations(2000);

} // namespace
