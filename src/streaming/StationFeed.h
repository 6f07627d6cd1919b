#pragma once

#include "audio/graph/Tap.h"

namespace quorvane {

/// What the stream side needs of the station output: the PCM fan-out, the output rate
/// and a way to have the audio graph started. The playout engine provides it in the app;
/// tests feed generated signals through their own. A subscriber gets the tap's blocks
/// (planar 32-bit float, `frames` samples per channel at `sampleRate`), valid only during
/// the call.
class StationFeed {
public:
    using Subscriber = audio::Tap::Callback;
    using Token = audio::Tap::Token;
    virtual ~StationFeed() = default;
    /// Adds a subscriber called on a thread of the feed's for every block; any thread.
    virtual Token addPcmSubscriber(Subscriber subscriber) = 0;
    /// Removes it; a call already running may still finish. Any thread.
    virtual void removePcmSubscriber(Token token) = 0;
    /// The rate of the station output, published by the engine; any thread.
    virtual double outputSampleRate() const = 0;
    /// Starts the audio graph when it is not running. Main thread only.
    virtual void ensureRunning() = 0;
};

} // namespace quorvane
