#pragma once

#include "audio/graph/AudioBuffer.h"
#include "audio/graph/Tap.h"
#include "audio/rt/SampleRing.h"

#include <atomic>
#include <cstdint>

namespace quorvane {

/// The live voice kept for the stream while the presenter does not hear it on the station
/// output: the microphone tap writes it into a ring, and the meter tap mixes it into the
/// stream's blocks at the master's gain, never more than streamVoiceMaxLag() behind.
///
/// Thread contract: setMonitored() and setMasterGain() on the main thread; write() from the
/// microphone tap's deliverer and mixInto() from the meter tap's (the graph's tap worker, or
/// an offline render's drain), one writer and one reader at a time, wait-free.
class StreamVoice {
public:
    using Block = audio::Tap::Block;

    static constexpr int kRingFrames = 65536;

    /// Blocks of up to `blockFrames` frames of `channels` channels are mixed.
    StreamVoice(int channels, int blockFrames);

    /// True: the voice is heard on the station output, so it is not added here. Either way
    /// voice from before the call is never mixed in.
    void setMonitored(bool monitored);
    void setMasterGain(float linear) { m_master.store(linear, std::memory_order_relaxed); }

    /// Microphone tap: keeps the block's voice while it is not monitored.
    void write(const Block& block);
    /// Meter tap: `music` with the voice added while it is not monitored, else `music`
    /// itself. A mixed block points into this object's buffer until the next call.
    Block mixInto(const Block& music);

    /// The most frames of voice the stream may lag the music by: a quarter second plus one
    /// block, but never more than the ring holds less one block (at high rates a quarter
    /// second would reach past the ring into voice already overwritten).
    static int64_t maxLag(double sampleRate, int64_t blockFrames);

private:
    audio::SampleRing m_ring;
    audio::AudioBuffer m_voice;
    audio::AudioBuffer m_mixed;
    std::atomic<bool> m_monitored{true};
    std::atomic<bool> m_flush{false};
    std::atomic<float> m_master{1};
};

} // namespace quorvane
