#pragma once

// Private to the engine's source files: the state its tap threads share with the main thread.

#include "playout/PlayoutEngine.h"
#include "audio/graph/AudioBuffer.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace quorvane {

namespace audio {
class Graph;
class Output;
} // namespace audio

/// The live voice kept for the stream while the presenter does not hear it on the station
/// output: the microphone tap writes it, the meter tap mixes it into the stream's blocks.
/// Everything is guarded by `lock`, held for one block's copy.
/// Where the chosen station output is remembered.
inline const QString kOutputKey = QStringLiteral("stationOutputUID");

struct PlayoutEngine::MicRing {
    std::mutex lock;
    bool monitorOff = false;
    std::vector<float> ring[2] = {std::vector<float>(kMicRingFrames), std::vector<float>(kMicRingFrames)};
    /// Ever-growing frame counters; frame n lies at n modulo the ring size.
    int64_t write = 0;
    int64_t read = 0;
    double rate = 0;
    float masterLinear = 1;
    /// The meter tap's own block for the music plus voice (meter tap thread only).
    audio::AudioBuffer mixed{2, kMeterTapFrames};
};

/// Subscribers of one PCM feed. The callers hold the lock only to swap the list; the tap
/// thread takes the current list under it and calls each outside it.
struct PlayoutEngine::SubscriberMap {
    std::mutex lock;
    std::map<QUuid, PcmCallback> entries;
    std::shared_ptr<const std::vector<PcmCallback>> current = std::make_shared<std::vector<PcmCallback>>();

    void add(const QUuid& token, PcmCallback callback);
    void remove(const QUuid& token);
    bool empty();
    /// Tap thread: calls every subscriber with `buffer`.
    void deliver(const PcmBuffer& buffer);

private:
    void rebuild();
};

} // namespace quorvane
