// The export server under wrk (50 connections, 10 s) while 64 clients ask for a 200 MB file
// and never read, reconnecting whenever the server gives up on them: honest requests per
// second, and the growth of the process's resident memory at its peak (the server runs in
// this process), against the bound of the connection cap times the per-connection queue.
#include "streaming/StaticServer.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace quorvane;

namespace {
constexpr qint64 kLargeFile = 200LL << 20;
constexpr int kStalledClients = 64;

qint64 residentBytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

/// A client with a tiny receive window that asks for the large file and never reads.
int stalledClient(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    static const char request[] = "GET /large.bin HTTP/1.1\r\nHost: x\r\n\r\n";
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 ||
        ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Keeps kStalledClients connections open against the server, replacing each one the
/// server closes, until stopped.
class StalledClients {
public:
    explicit StalledClients(quint16 port)
        : m_thread([this, port] {
              std::vector<int> fds;
              while (!m_stop.load()) {
                  std::vector<pollfd> watch;
                  for (int fd : fds)
                      watch.push_back({fd, POLLRDHUP | POLLERR | POLLHUP, 0});
                  ::poll(watch.data(), nfds_t(watch.size()), 50);
                  std::vector<int> open;
                  for (const pollfd& p : watch) {
                      if (p.revents & (POLLRDHUP | POLLERR | POLLHUP)) {
                          ::close(p.fd);
                          m_replaced++;
                      } else {
                          open.push_back(p.fd);
                      }
                  }
                  while (int(open.size()) < kStalledClients) {
                      const int fd = stalledClient(port);
                      if (fd < 0)
                          break;
                      open.push_back(fd);
                  }
                  fds = std::move(open);
              }
              for (int fd : fds)
                  ::close(fd);
          })
    {}
    ~StalledClients()
    {
        m_stop = true;
        m_thread.join();
    }
    /// Connections the server closed or turned away, each replaced by a new one.
    int replaced() const { return m_replaced.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_replaced{0};
    std::thread m_thread;
};

void BM_ExportServerWithStalledReaders(benchmark::State& state)
{
    QTemporaryDir dir;
    QFile small(dir.filePath("nowplaying.json"));
    small.open(QIODevice::WriteOnly);
    small.write(QByteArray(900, 'x'));
    small.close();
    QFile large(dir.filePath("large.bin"));
    large.open(QIODevice::WriteOnly);
    large.resize(kLargeFile); // sparse: quick to make, read back as zeros
    large.close();
    StaticServer::setListenAddressForTesting(QHostAddress::LocalHost);
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();

    double requestsPerSecond = 0;
    qint64 peakGrowth = 0;
    int replaced = 0;
    for (auto _ : state) {
        StaticServer server;
        if (server.start(port, dir.path())) {
            state.SkipWithError("the export server could not listen");
            return;
        }
        const qint64 before = residentBytes();
        std::atomic<bool> sampling{true};
        std::atomic<qint64> peak{before};
        std::thread sampler([&] {
            while (sampling.load()) {
                peak = std::max(peak.load(), residentBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        {
            StalledClients stalled(port);
            std::this_thread::sleep_for(std::chrono::seconds(1)); // let them take every slot
            QProcess wrk;
            wrk.start("wrk",
                      {"-t2", "-c50", "-d10s", QString("http://127.0.0.1:%1/nowplaying.json").arg(port)});
            if (!wrk.waitForFinished(60000)) {
                sampling = false;
                sampler.join();
                state.SkipWithError("wrk did not finish (is it installed?)");
                return;
            }
            const QString out = QString::fromUtf8(wrk.readAllStandardOutput());
            const auto m = QRegularExpression("Requests/sec:\\s+([0-9.]+)").match(out);
            requestsPerSecond = m.hasMatch() ? m.captured(1).toDouble() : 0;
            replaced = stalled.replaced();
        }
        sampling = false;
        sampler.join();
        peakGrowth = peak.load() - before;
        server.stop();
    }
    state.counters["honest_requests_per_s"] = requestsPerSecond;
    state.counters["peak_memory_growth_MiB"] = double(peakGrowth) / (1 << 20);
    state.counters["bound_MiB"] =
        double(StaticServer::kMaxConnections) * double(StaticServer::kMaxQueuedBytes) / (1 << 20);
    state.counters["stalled_ended_by_server"] = replaced;
}
BENCHMARK(BM_ExportServerWithStalledReaders)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
