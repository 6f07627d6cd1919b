#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorvane::bench {

/// The station's 30 Hz tick as the main thread sees it: a precise timer at the engine's
/// interval on the calling thread's event loop, recording every gap between two of its
/// turns. Whatever holds the main thread (a commit, a reload, a plan) shows as a long gap,
/// which on air is a late segue; the engine's own timer waits exactly as long.
class TickProbe {
public:
    static constexpr int kIntervalMs = 1000 / 30;
    /// One and a half ticks: the longest gap the station may see.
    static constexpr double kGoalMs = 50;

    struct Figures {
        double p50 = 0, p99 = 0, longest = 0;
        size_t ticks = 0;
    };

    TickProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_gapsMs.push_back(double(m_sinceTick.nsecsElapsed()) / 1e6);
            m_sinceTick.restart();
        });
    }

    /// Starts (or restarts) recording, forgetting earlier gaps.
    void start()
    {
        m_gapsMs.clear();
        m_sinceTick.start();
        m_timer.start(kIntervalMs);
    }
    void stop() { m_timer.stop(); }

    Figures figures() const
    {
        Figures f;
        if (m_gapsMs.empty())
            return f;
        std::vector<double> sorted = m_gapsMs;
        std::sort(sorted.begin(), sorted.end());
        f.ticks = sorted.size();
        f.p50 = sorted[sorted.size() / 2];
        f.p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
        f.longest = sorted.back();
        return f;
    }

    /// The tick alone for `ms`: what the machine's own load does to it, to read the gaps
    /// under work against.
    Figures idleFor(int ms)
    {
        start();
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        stop();
        return figures();
    }

    /// Puts the gaps into the benchmark's counters ("<prefix> p50 ms", "... p99 ms",
    /// "... longest ms") with the goal beside them.
    static void report(benchmark::State& state, const Figures& f, const std::string& prefix = "tick")
    {
        state.counters[prefix + " p50 ms"] = f.p50;
        state.counters[prefix + " p99 ms"] = f.p99;
        state.counters[prefix + " longest ms"] = f.longest;
        state.counters["goal longest ms"] = kGoalMs;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    std::vector<double> m_gapsMs;
};

} // namespace quorvane::bench
