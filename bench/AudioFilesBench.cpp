// Decoding and encoding speed against the ffmpeg command line on the same input. Each case
// runs once and reports our time, ffmpeg's time and their ratio (below 1: we are faster).
#include "audio/file/AacPacketEncoder.h"
#include "audio/file/Decoder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace quorvane::audio;

namespace {

constexpr int kMinutes = 10;

// Ten minutes of stereo programme-like sound (two tones and pink noise), made once.
struct Inputs {
    // Both paths lie inside `dir`, so removing that one folder in the destructor clears them
    // together.
    std::filesystem::path dir;
    std::string wav, mp3;

    Inputs()
    {
        // mkdtemp writes the generated name over the six X's, so the pattern has to be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/quorvane-bench-XXXXXX";
        dir = mkdtemp(pattern);
        wav = (dir / "programme.wav").string();
        mp3 = (dir / "programme.mp3").string();
        const std::string source =
            "ffmpeg -v error -y -f lavfi -i \"sine=frequency=220:duration=" + std::to_string(kMinutes * 60) +
            ":sample_rate=44100\" -f lavfi -i \"anoisesrc=color=pink:amplitude=0.2:duration=" +
            std::to_string(kMinutes * 60) +
            ":sample_rate=44100\" -filter_complex \"[0][1]amerge=inputs=2\" -ac 2 ";
        // The order matters: the MP3 is encoded from the WAV, and `||` skips the second command if
        // the first fails. Either failure ends the run, as there would be nothing to measure.
        if (std::system((source + "\"" + wav + "\"").c_str()) != 0 ||
            std::system(("ffmpeg -v error -y -i \"" + wav + "\" -b:a 192k \"" + mp3 + "\"").c_str()) != 0)
            std::abort();
    }
    ~Inputs() { std::filesystem::remove_all(dir); }
};

Inputs& inputs()
{
    // Built on the first call and destroyed at normal exit. Both benchmarks call this before their
    // clock starts, so making the files is never part of a result.
    static Inputs in;
    return in;
}

// Objects local to `work` are destroyed before the second clock reading, so their teardown counts
// too.
double secondsOf(const auto& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The time covers the shell and ffmpeg's own start-up as well as its work, because std::system
// returns only when the command has ended.
double ffmpegSeconds(const std::string& arguments)
{
    return secondsOf([&] {
        if (std::system(("ffmpeg -v error " + arguments).c_str()) != 0)
            std::abort();
    });
}

void report(benchmark::State& state, double ours, double theirs)
{
    state.counters["ours_s"] = ours;
    state.counters["ffmpeg_s"] = theirs;
    state.counters["ratio"] = ours / theirs;
}

void BM_DecodeMp3To48k(benchmark::State& state)
{
    const std::string& mp3 = inputs().mp3;
    double ours = 0;
    for (auto _ : state) {
        ours = secondsOf([&] {
            // Opening the file is timed, as it is for ffmpeg. The MP3 is at 44.1 kHz, so asking
            // for 48000 matches the `-ar 48000` given to ffmpeg below.
            auto decoder = Decoder::open(mp3, 48000);
            std::vector<float> block(4096 * 2);
            int64_t frames = 0;
            while (const int64_t n = decoder->read(block.data(), 4096))
                frames += std::max<int64_t>(n, 0);
            benchmark::DoNotOptimize(frames);
        });
    }
    report(state, ours, ffmpegSeconds("-i \"" + mp3 + "\" -f f32le -ar 48000 -y /dev/null"));
}
BENCHMARK(BM_DecodeMp3To48k)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EncodeAac128kStereo(benchmark::State& state)
{
    const std::string& wav = inputs().wav;
    // The PCM is decoded before the clock starts: this measures the encoder.
    std::vector<float> pcm;
    {
        auto decoder = Decoder::open(wav);
        std::vector<float> block(4096 * 2);
        // `n` counts frames and the vector counts samples: 1000 stereo frames append 2000 floats,
        // leaving out the rest of the block.
        while (const int64_t n = decoder->read(block.data(), 4096))
            pcm.insert(pcm.end(), block.begin(), block.begin() + std::max<int64_t>(n, 0) * 2);
    }
    double ours = 0;
    for (auto _ : state) {
        ours = secondsOf([&] {
            auto encoder = AacPacketEncoder::create(44100, 2, 128000);
            int64_t bytes = 0;
            auto count = [&](const AacPacketEncoder::Packet& p) { bytes += p.size; };
            const int64_t frames = int64_t(pcm.size() / 2);
            // The last call takes what is left: 5000 frames go in as 2048, 2048 and 904.
            for (int64_t at = 0; at < frames; at += 2048)
                encoder->encodeInterleaved(pcm.data() + at * 2, std::min<int64_t>(2048, frames - at), 44100,
                                           2, count);
            // Given the same callback and kept inside the clock, so packets handed over at the end
            // are counted and timed.
            encoder->finish(count);
            benchmark::DoNotOptimize(bytes);
        });
    }
    report(state, ours, ffmpegSeconds("-i \"" + wav + "\" -c:a aac -b:a 128k -f adts -y /dev/null"));
}
BENCHMARK(BM_EncodeAac128kStereo)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
