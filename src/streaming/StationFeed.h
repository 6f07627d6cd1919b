#pragma once

#include <QUuid>

#include <functional>

namespace quorvane {

/// One block of the station output as the engine hands it to its PCM subscribers: planar
/// 32-bit float, `frames` samples per channel at `sampleRate`.
struct PcmView {
    const float* const* channels = nullptr;
    int channelCount = 0;
    int frames = 0;
    double sampleRate = 0;
};

/// What the stream side needs of the station output: the PCM fan-out, the output rate
/// and a way to have the audio graph started. The playout engine provides it in the app;
/// tests feed generated signals through their own.
class StationFeed {
public:
    using Subscriber = std::function<void(const PcmView&)>;
    virtual ~StationFeed() = default;
    /// Adds a subscriber called on the engine's tap thread for every block; any thread.
    virtual QUuid addPcmSubscriber(Subscriber subscriber) = 0;
    /// Removes it; a call already running may still finish. Any thread.
    virtual void removePcmSubscriber(const QUuid& token) = 0;
    /// The rate of the station output, published by the engine; any thread.
    virtual double outputSampleRate() const = 0;
    /// Starts the audio graph when it is not running. Main thread only.
    virtual void ensureRunning() = 0;
};

} // namespace quorvane
