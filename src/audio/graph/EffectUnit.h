#pragma once

namespace quorvane::audio {

/// A DSP unit an EffectNode hosts (equaliser, dynamics, delay, reverb …): it works in place on
/// planar blocks. Parameters are set on the main thread by the unit's own setters, which hand
/// them to the render side safely (atomics or a Mailbox).
class EffectUnit {
public:
    virtual ~EffectUnit() = default;
    /// Main thread, before the first process(): allocates everything the render side needs.
    virtual void prepare(double sampleRate, int channels, int maxFrames) = 0;
    /// Audio thread, wait-free: processes `frames` frames of every channel in place.
    virtual void process(float* const* channels, int channelCount, int frames) = 0;
};

} // namespace quorvane::audio
