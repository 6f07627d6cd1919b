#pragma once

// What the sound-server latency programs share: their event loop runs, their --buffers list
// and their means.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <numeric>
#include <vector>

namespace quorvane::bench {

/// Runs the event loop for `seconds`, sleeping `sliceMs` between turns so that the sound
/// server's threads, not this loop, have the cores.
inline void runEventsFor(double seconds, int sliceMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents();
        QThread::msleep(sliceMs);
    }
}

/// "256,1024": the positive frame counts of a --buffers list.
inline std::vector<int> parseBuffers(const char* list)
{
    std::vector<int> buffers;
    for (const QString& part : QString::fromLatin1(list).split(',', Qt::SkipEmptyParts))
        if (const int frames = part.toInt(); frames > 0)
            buffers.push_back(frames);
    return buffers;
}

inline double mean(const std::vector<double>& values)
{
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

} // namespace quorvane::bench
