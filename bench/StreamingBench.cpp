// Streaming: the AAC encoding of 1, 4 and 8 servers as the station runs it (each encoder on
// its own thread of the engine's PCM fan-out, in real time) against the ffmpeg command line
// on the same PCM, the export server under wrk, the reconnect time after an Icecast restart,
// and the threads of a station streaming to four servers. All on loopback.
#include "CpuBurner.h"
#include "playout/PcmFanOut.h"
#include "playout/PlayoutEngine.h"
#include "streaming/AACEncoder.h"
#include "streaming/EngineFeed.h"
#include "streaming/IcecastClient.h"
#include "streaming/StaticServer.h"
#include "streaming/StationFeed.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <unistd.h>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <dirent.h>

using namespace quorvane;

namespace {
constexpr int kRate = 48000;
constexpr int kFrames = 2048;
constexpr double kBufferSeconds = double(kFrames) / kRate;

/// Ten seconds of a stereo tone sweep, planar.
struct Program {
    std::vector<float> left, right;
    Program()
    {
        const size_t n = size_t(kRate) * 10;
        left.resize(n);
        right.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const double t = double(i) / kRate;
            left[i] = float(0.4 * std::sin(2 * M_PI * (220 + 40 * t) * t));
            right[i] = float(0.4 * std::sin(2 * M_PI * (330 + 30 * t) * t));
        }
    }
};
const Program& program()
{
    static const Program p;
    return p;
}

/// Seconds ffmpeg takes to encode the same ten seconds at 128 kbit/s, per 2048-frame buffer.
double ffmpegSecondsPerBuffer()
{
    static const double value = [] {
        QTemporaryDir dir;
        QFile raw(dir.filePath("in.f32"));
        if (!raw.open(QIODevice::WriteOnly))
            return 0.0;
        const Program& p = program();
        std::vector<float> interleaved(p.left.size() * 2);
        for (size_t i = 0; i < p.left.size(); ++i) {
            interleaved[2 * i] = p.left[i];
            interleaved[2 * i + 1] = p.right[i];
        }
        raw.write(reinterpret_cast<const char*>(interleaved.data()),
                  qint64(interleaved.size() * sizeof(float)));
        raw.close();
        QElapsedTimer t;
        t.start();
        const int rc = QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "f32le", "-ar", "48000", "-ac",
                                                    "2", "-i", raw.fileName(), "-c:a", "aac", "-b:a", "128k",
                                                    "-f", "adts", dir.filePath("out.aac")});
        const double seconds = t.nsecsElapsed() / 1e9;
        return rc == 0 ? seconds / (p.left.size() / double(kFrames)) : 0.0;
    }();
    return value;
}

/// What the station does for `range` stream servers: each server's AAC encoder (128 kbit/s)
/// is a subscriber of the engine's PCM fan-out, on a thread of its own, and the fan-out is fed
/// 2048-frame buffers at the engine's rate in real time. Reports the wall time from a
/// buffer's delivery until every encoder has encoded it (the mean and the longest, beside the
/// buffer's own time), each encoder's busy time as a share of the buffer's time (the mean and
/// the busiest encoder's) and the frames the fan-out dropped because an encoder fell behind.
/// With `range(1)`, every core is kept busy meanwhile.
void BM_EncodeBufferForServers(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr double kSeconds = 6;
    // As the engine's stream fan-out: each subscriber may lag by this much.
    constexpr int64_t kRingFrames = 65536;
    const int servers = int(state.range(0));
    const int buffers = int(kSeconds / kBufferSeconds);
    const size_t bufferCount = size_t(buffers), serverCount = size_t(servers);
    const auto bufferTime = std::chrono::duration<double>(kBufferSeconds);
    std::vector<Clock::time_point> deliveredAt(bufferCount);
    std::vector<std::vector<Clock::time_point>> encodedAt(serverCount, deliveredAt);
    std::vector<std::atomic<int64_t>> busyNs(serverCount);
    std::vector<std::atomic<int>> encoded(serverCount);
    std::atomic<int64_t> bytes = 0;
    std::vector<std::unique_ptr<AACEncoder>> encoders;
    auto fanOut = std::make_unique<PcmFanOut>(2, kFrames, kRingFrames);
    for (int i = 0; i < servers; ++i) {
        encoders.push_back(std::make_unique<AACEncoder>(128000, kRate));
        AACEncoder* e = encoders.back().get();
        e->setOnPacket([&bytes, e](const QByteArray& packet, int64_t) { bytes += e->adts(packet).size(); });
        fanOut->add([&, i, e](const PcmFanOut::Block& b) {
            const auto t0 = Clock::now();
            e->encode(b);
            const auto t1 = Clock::now();
            busyNs[size_t(i)] += std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count();
            const int64_t k = b.firstFrame / kFrames;
            if (k < buffers)
                encodedAt[size_t(i)][size_t(k)] = t1;
            encoded[size_t(i)].fetch_add(1, std::memory_order_release);
        });
    }
    const Program& p = program();
    std::optional<bench::CpuBurner> burner;
    if (state.range(1) != 0)
        burner.emplace();
    for (auto _ : state) {
        const auto origin = Clock::now();
        size_t at = 0;
        for (int k = 0; k < buffers; ++k) {
            std::this_thread::sleep_until(origin +
                                          std::chrono::duration_cast<Clock::duration>(k * bufferTime));
            if (at + kFrames > p.left.size())
                at = 0;
            const float* channels[2] = {p.left.data() + at, p.right.data() + at};
            deliveredAt[size_t(k)] = Clock::now();
            fanOut->deliver({channels, 2, kFrames, double(kRate), int64_t(k) * kFrames});
            at += kFrames;
        }
        // The last buffers' encoding.
        const auto giveUp = Clock::now() + std::chrono::seconds(5);
        for (auto& n : encoded)
            while (n.load(std::memory_order_acquire) < buffers && fanOut->droppedFrames() == 0 &&
                   Clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    burner.reset();
    const int64_t dropped = fanOut->droppedFrames();
    // Stops the encoders' threads before their figures are read.
    fanOut.reset();
    // A buffer counts once every encoder has it.
    double sumMs = 0, longestMs = 0;
    int complete = 0;
    for (int k = 0; k < buffers; ++k) {
        Clock::time_point last = deliveredAt[size_t(k)];
        bool all = true;
        for (int i = 0; i < servers; ++i) {
            all = all && encodedAt[size_t(i)][size_t(k)] >= deliveredAt[size_t(k)];
            last = std::max(last, encodedAt[size_t(i)][size_t(k)]);
        }
        if (!all)
            continue;
        const double ms = std::chrono::duration<double, std::milli>(last - deliveredAt[size_t(k)]).count();
        sumMs += ms;
        longestMs = std::max(longestMs, ms);
        ++complete;
    }
    double meanShare = 0, busiestShare = 0;
    const double feedNs = 1e9 * kBufferSeconds * buffers;
    for (const auto& ns : busyNs) {
        meanShare += 100 * double(ns.load()) / feedNs / servers;
        busiestShare = std::max(busiestShare, 100 * double(ns.load()) / feedNs);
    }
    state.counters["buffer_ms"] = 1000 * kBufferSeconds;
    state.counters["wall_ms_per_buffer"] = complete > 0 ? sumMs / complete : 0;
    state.counters["longest_wall_ms"] = longestMs;
    state.counters["share_pct_mean"] = meanShare;
    state.counters["share_pct_busiest"] = busiestShare;
    state.counters["dropped_frames"] = double(dropped);
    state.counters["dropped_goal"] = 0;
    const double ffmpeg = ffmpegSecondsPerBuffer();
    if (ffmpeg > 0)
        state.counters["vs_ffmpeg_per_server"] = meanShare / 100 * kBufferSeconds / ffmpeg;
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_EncodeBufferForServers)
    ->ArgNames({"servers", "busy"})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

/// The sockets this process holds open.
QStringList openSockets()
{
    QStringList out;
    const QDir fds("/proc/self/fd");
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
        char target[256] = {};
        const ssize_t n = ::readlink(qPrintable(fds.filePath(fd)), target, sizeof target - 1);
        if (n > 0 && QByteArray(target, int(n)).startsWith("socket:"))
            out << fd + " " + QString::fromUtf8(target, int(n));
    }
    return out;
}

void BM_ExportServerUnderWrk(benchmark::State& state)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("nowplaying.json"));
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(900, 'x'));
    f.close();
    StaticServer::setListenAddressForTesting(QHostAddress::LocalHost);
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    double requestsPerSecond = 0;
    int leftOpen = 0;
    for (auto _ : state) {
        StaticServer server;
        const QStringList before = openSockets();
        if (server.start(port, dir.path())) {
            state.SkipWithError("the export server could not listen");
            return;
        }
        QProcess wrk;
        wrk.start("wrk", {"-t2", "-c50", "-d10s", QString("http://127.0.0.1:%1/nowplaying.json").arg(port)});
        if (!wrk.waitForFinished(30000)) {
            state.SkipWithError("wrk did not finish (is it installed?)");
            return;
        }
        const QString out = QString::fromUtf8(wrk.readAllStandardOutput());
        const auto m = QRegularExpression("Requests/sec:\\s+([0-9.]+)").match(out);
        requestsPerSecond = m.hasMatch() ? m.captured(1).toDouble() : 0;
        // Let the server finish closing what wrk left behind.
        QElapsedTimer settle;
        settle.start();
        while (server.openConnections() > 0 && settle.elapsed() < 10000)
            QThread::msleep(20);
        server.stop();
        const QStringList after = openSockets();
        leftOpen = int(after.size() - before.size());
        for (const QString& fd : after)
            if (!before.contains(fd))
                fprintf(stderr, "left open: %s\n", qPrintable(fd));
    }
    state.counters["requests_per_s"] = requestsPerSecond;
    state.counters["sockets_left_open"] = leftOpen;
}
BENCHMARK(BM_ExportServerUnderWrk)->Iterations(1)->Unit(benchmark::kSecond);

/// A feed of silence pushed from a thread in real time, as the engine's tap would.
class SilenceFeed final : public StationFeed {
public:
    SilenceFeed()
    {
        m_thread = std::thread([this] {
            std::vector<float> zeros(kFrames, 0.0f);
            const float* ch[2] = {zeros.data(), zeros.data()};
            while (!m_stop) {
                std::vector<Subscriber> subs;
                {
                    std::lock_guard g(m_lock);
                    for (auto& [k, s] : m_subs)
                        subs.push_back(s);
                }
                for (auto& s : subs)
                    s(audio::Tap::Block{ch, 2, kFrames, double(kRate), m_pushed});
                m_pushed += kFrames;
                std::this_thread::sleep_for(std::chrono::milliseconds(42));
            }
        });
    }
    ~SilenceFeed() override
    {
        m_stop = true;
        m_thread.join();
    }
    Token addPcmSubscriber(Subscriber s) override
    {
        std::lock_guard g(m_lock);
        const Token t{m_nextToken++};
        m_subs[t] = std::move(s);
        return t;
    }
    void removePcmSubscriber(Token t) override
    {
        std::lock_guard g(m_lock);
        m_subs.erase(t);
    }
    double outputSampleRate() const override { return kRate; }
    void ensureRunning() override {}

private:
    std::mutex m_lock;
    std::map<Token, Subscriber> m_subs;
    uint64_t m_nextToken = 1; // guarded by m_lock
    int64_t m_pushed = 0;     // the feed's thread
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

bool icecast(const QString& action, const QString& dir)
{
    return QProcess::execute(QUORVANE_ICECAST_SCRIPT, {action, dir}) == 0;
}

template <typename F> bool pumpUntil(F done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

bool accepts(int port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, quint16(port));
    return probe.waitForConnected(50);
}

/// The server goes away for `outage` seconds; the figure is the time from the moment it
/// accepts connections again until the source is live again.
void BM_ReconnectAfterIcecastRestart(benchmark::State& state)
{
    const double outage = double(state.range(0));
    QTemporaryDir dir;
    if (!icecast("start", dir.path())) {
        state.SkipWithError("icecast2 could not start");
        return;
    }
    QFile env(dir.filePath("service.env"));
    env.open(QIODevice::ReadOnly);
    const int port =
        QRegularExpression("(?m)^port=(\\d+)").match(QString::fromUtf8(env.readAll())).captured(1).toInt();
    SilenceFeed feed;
    AudioServer server;
    server.port = port;
    server.mount = "/bench";
    IcecastClient client(server, "hackme", feed);
    int lives = 0;
    QObject::connect(&client, &IcecastClient::stateChanged,
                     [&](const LinkState& s) { lives += s.kind == LinkState::Kind::live; });
    client.start();
    pumpUntil([&] { return lives == 1; }, 20000);
    for (auto _ : state) {
        const int before = lives;
        icecast("stop", dir.path());
        QElapsedTimer down;
        down.start();
        pumpUntil([&] { return down.elapsed() >= outage * 1000; }, 120000);
        QProcess restart;
        restart.start(QUORVANE_ICECAST_SCRIPT, {"restart", dir.path()});
        pumpUntil([&] { return accepts(port); }, 30000);
        QElapsedTimer t;
        t.start();
        pumpUntil([&] { return lives > before; }, 60000);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        restart.waitForFinished(30000);
    }
    client.stop();
    icecast("stop", dir.path());
}
BENCHMARK(BM_ReconnectAfterIcecastRestart)
    ->ArgName("outage_s")
    ->Arg(1)
    ->Arg(5)
    ->Arg(12)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
int threadCount()
{
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            n += entry->d_name[0] != '.';
        closedir(dir);
    }
    return n;
}

/// The station engine on the null output streaming to four mounts of one server: the
/// process's threads once all four are live.
void BM_StationThreadsWithFourStreams(benchmark::State& state)
{
    QTemporaryDir dir;
    if (!icecast("start", dir.path())) {
        state.SkipWithError("icecast2 could not start");
        return;
    }
    QFile env(dir.filePath("service.env"));
    env.open(QIODevice::ReadOnly);
    const int port =
        QRegularExpression("(?m)^port=(\\d+)").match(QString::fromUtf8(env.readAll())).captured(1).toInt();
    const int before = threadCount();
    int threads = 0;
    for (auto _ : state) {
        auto options = PlayoutEngine::Options::nullOutput();
        PlayoutEngine engine(std::move(options));
        EngineFeed feed(engine);
        std::vector<std::unique_ptr<IcecastClient>> clients;
        int lives = 0;
        for (int i = 0; i < 4; ++i) {
            AudioServer server;
            server.port = port;
            server.mount = QStringLiteral("/threads%1").arg(i);
            clients.push_back(std::make_unique<IcecastClient>(server, "hackme", feed));
            QObject::connect(clients.back().get(), &IcecastClient::stateChanged,
                             [&](const LinkState& s) { lives += s.kind == LinkState::Kind::live; });
            clients.back()->start();
        }
        pumpUntil([&] { return lives == 4; }, 20000);
        // Let every encoder see PCM, so any thread made on first use is counted.
        pumpUntil([] { return false; }, 500);
        threads = threadCount() - before;
        for (auto& client : clients)
            client->stop();
        clients.clear();
    }
    icecast("stop", dir.path());
    state.counters["station_threads"] = threads;
}
BENCHMARK(BM_StationThreadsWithFourStreams)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
