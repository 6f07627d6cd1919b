/*
 * Builds four stereo transition effects from noise and tone sweeps, two of which land on a shared
 * percussive hit. Each function fills two buffers of equal length, one heard directly and one that
 * only feeds the reverb, then hands both to finish, which blends them, fades the end and sets the
 * level. Fixed seeds keep the noise the same on every run.
 */
#include "Pieces.h"

#include "Mastering.h"
#include "Voices.h"

namespace quorvane::demo::pieces {

namespace {

/// The hit a sweep lands on: a kick, a crash and a short bright chord.
void hit(Stereo& dry, Stereo& send, int64_t at, uint64_t seed)
{
    // Whatever runs past the buffer is dropped by mix, so a hit near the end is simply cut short.
    dry.mix(voice::kick(150, 45, 0.5), at, 0.9f);
    const Mono crash = voice::crash(seed, 1.2);
    dry.mix(crash, at, 0.3f, 0.2f);
    send.mix(crash, at, 0.2f, 0.2f);
    for (const int pitch : {60, 64, 67, 72}) {
        // Each stab lasts 0.12 s held plus 0.25 s release, 0.37 s in all, which still fits the 0.4
        // s that sweeperRise leaves after its hit.
        const Mono stab = voice::fm(midiHz(pitch), 0.12, 1, 2.5, 0.08, {0.002, 0.1, 0.4, 0.25});
        dry.mix(stab, at, 0.12f);
        send.mix(stab, at, 0.2f);
    }
}

Stereo finish(Stereo dry, const Stereo& send, double decay)
{
    dry.mix(mastering::reverb(send, audio::ReverbFactoryPreset::plate, decay), 0, 0.45f);
    mastering::fadeOut(dry, dry.frames(), 0.03);
    // The level is set last because the reverb and the fade both change the peak.
    mastering::peakTo(dry, -1);
    return dry;
}

} // namespace

Stereo sweeperRise()
{
    Stereo dry(framesOf(2.5)), send(framesOf(2.5));
    const Mono air = voice::noiseSweep(2.1, 300, 9000, 401);
    dry.mix(air, 0, 0.35f, -0.2f);
    send.mix(air, 0, 0.2f);
    const Mono tone = voice::toneSweep(2.1, 180, 1400);
    dry.mix(tone, 0, 0.2f, 0.2f);
    send.mix(tone, 0, 0.15f);
    // Both sweeps use the default peakAt of 1, so they are loudest just as the hit arrives at 2.1
    // s.
    hit(dry, send, framesOf(2.1), 402);
    return finish(std::move(dry), send, 0.8);
}

Stereo sweeperFall()
{
    Stereo dry(framesOf(2.0)), send(framesOf(2.0));
    const Mono air = voice::noiseSweep(1.9, 9000, 200, 411, 0.08);
    dry.mix(air, 0, 0.4f, 0.2f);
    send.mix(air, 0, 0.25f);
    const Mono tone = voice::toneSweep(1.9, 1500, 120, 0.05);
    dry.mix(tone, 0, 0.2f, -0.2f);
    send.mix(tone, 0, 0.2f);
    return finish(std::move(dry), send, 1.0);
}

Stereo sweeperWhoosh()
{
    const Mono air = voice::noiseSweep(1.55, 400, 5000, 421, 0.65);
    Stereo dry(framesOf(1.6)), send(framesOf(1.6));
    // The rush moves from left to right as it passes.
    for (size_t i = 0; i < air.size(); ++i) {
        // The angle runs from 0 to a quarter turn, and cos² + sin² = 1 keeps the power constant.
        // These writes bypass mix and its bounds handling, so the noise (1.55 s) must stay shorter
        // than the buffer (1.6 s).
        const double angle = (double(i) / double(air.size())) * M_PI / 2;
        dry.left[i] += 0.5f * air[i] * float(std::cos(angle));
        dry.right[i] += 0.5f * air[i] * float(std::sin(angle));
    }
    send.mix(air, 0, 0.2f);
    return finish(std::move(dry), send, 0.7);
}

Stereo sweeperDrop()
{
    Stereo dry(framesOf(4.0)), send(framesOf(4.0));
    const Mono riser = voice::noiseSweep(1.8, 400, 7000, 431);
    dry.mix(riser, 0, 0.35f);
    send.mix(riser, 0, 0.2f);
    const int64_t at = framesOf(1.8);
    hit(dry, send, at, 432);
    // With peakAt 0.02 the tone swells in over about 0.04 s, then sinks until 3.9 s, just inside
    // the 4 s buffer.
    dry.mix(voice::toneSweep(2.1, 110, 32, 0.02), at, 0.7f);
    return finish(std::move(dry), send, 1.2);
}

} // namespace quorvane::demo::pieces
