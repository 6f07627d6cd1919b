/*
 * Builds the four jingles note by note from synthesized voices. Each function picks a root MIDI
 * note, turns scale degrees into pitches with scaleStep(), and mixes sounds at chosen times into a
 * dry buffer and, where they should have room, into a send buffer of the same length. finish()
 * then runs the send through one reverb, adds it to the dry part, fades the end and sets the peak.
 * The buffer length is the jingle's length: mix() drops whatever rings past it.
 */
#include "Pieces.h"

#include "Harmony.h"
#include "Mastering.h"
#include "Voices.h"

namespace quorvane::demo::pieces {

namespace {

using audio::ReverbFactoryPreset;

/// A dry piece with its room mixed in, ending `tail` seconds after its last note, at -1 dBFS.
Stereo finish(Stereo dry, const Stereo& send, ReverbFactoryPreset room, double decay, float wet)
{
    // The room is mixed in before the level is set because it adds to the peaks; a peak measured
    // on the dry part alone would no longer hold.
    dry.mix(mastering::reverb(send, room, decay), 0, wet);
    // The last 30 ms fall to nothing, so the cut at the end of the room never clicks.
    mastering::fadeOut(dry, dry.frames(), 0.03);
    mastering::peakTo(dry, -1);
    return dry;
}

} // namespace

Stereo jingleBright()
{
    // D major, rising over an octave and a half, the last note held while everything rings.
    const int root = 62;
    const int steps[] = {0, 2, 4, 7, 9, 11, 14};
    Stereo dry(framesOf(2.6)), send(framesOf(2.6));
    for (int i = 0; i < 7; ++i) {
        const int64_t at = framesOf(0.09 * i);
        // Degree 9 is an octave plus a third, 12 + 4 = 16 semitones, so the fifth bell is MIDI 78.
        const int pitch = root + scaleStep(false, steps[i]);
        const double held = i == 6 ? 1.1 : 0.25;
        const Mono bell = voice::fm(midiHz(pitch), held, 3.5, 2.2, 0.1, {0.002, 0.4, 0.3, 0.9});
        // Runs from -0.6 on the first bell to 0.6 on the seventh; the send gets the same pan, so
        // the room follows the bell.
        const float pan = -0.6f + 0.2f * float(i);
        dry.mix(bell, at, 0.3f, pan);
        send.mix(bell, at, 0.3f, pan);
    }
    // The chord under the top note.
    for (const int degree : {0, 2, 4, 7}) {
        const Mono pad = voice::additive(midiHz(root - 12 + scaleStep(false, degree)), 1.0,
                                         {1, 0.5f, 0.3f, 0.2f, 0.1f}, {0.01, 0.3, 0.6, 0.8}, 10);
        // 0.54 s is 6 x 0.09, the start of the last bell.
        dry.mix(pad, framesOf(0.54), 0.12f);
        send.mix(pad, framesOf(0.54), 0.2f);
    }
    return finish(std::move(dry), send, ReverbFactoryPreset::plate, 1.4, 0.5f);
}

Stereo jingleHorizon()
{
    const int root = 57; // A major
    const double length = 5.2;
    Stereo dry(framesOf(length)), send(framesOf(length));
    for (const int degree : {0, 4, 7, 9}) {
        const Mono pad = voice::additive(midiHz(root - 12 + scaleStep(false, degree)), 3.2,
                                         {1, 0.45f, 0.3f, 0.2f, 0.12f, 0.08f}, {1.6, 0.5, 0.8, 1.2}, 16);
        dry.mix(pad, 0, 0.13f);
        send.mix(pad, 0, 0.2f);
    }
    // Six notes 0.4 s apart from 0.5 s on: the last starts at 2.5 s, half a second before the hit.
    const int line[] = {0, 1, 2, 4, 5, 7};
    for (int i = 0; i < 6; ++i) {
        const Mono note = voice::additive(midiHz(root + 12 + scaleStep(false, line[i])), 0.35,
                                          {1, 0.3f, 0.15f}, {0.02, 0.1, 0.8, 0.3}, 0, 5, 10);
        dry.mix(note, framesOf(0.5 + 0.4 * i), 0.22f, 0.2f);
        send.mix(note, framesOf(0.5 + 0.4 * i), 0.3f, 0.2f);
    }
    const int64_t hit = framesOf(3.0);
    // Kick and crash stay dry; the stabs below carry the room of the hit.
    dry.mix(voice::kick(), hit, 0.8f);
    dry.mix(voice::crash(77, 2.0), hit, 0.25f, 0.2f);
    for (const int degree : {0, 2, 4, 7}) {
        const Mono stab =
            voice::fm(midiHz(root + scaleStep(false, degree)), 0.6, 1, 2.0, 0.3, {0.005, 0.3, 0.5, 1.2});
        dry.mix(stab, hit, 0.16f);
        send.mix(stab, hit, 0.25f);
    }
    return finish(std::move(dry), send, ReverbFactoryPreset::mediumHall, 1.8, 0.45f);
}

Stereo jinglePulse()
{
    const double bpm = 120;
    const int64_t beat = framesOf(60 / bpm);
    const int root = 43; // G
    Stereo dry(framesOf(4.2)), send(framesOf(4.2));
    const Mono kick = voice::kick(), snare = voice::snare(91), hat = voice::hat(92, false);
    for (int step = 0; step < 32; ++step) {
        // A 16th is 0.125 s here. Multiplying before dividing keeps rounding errors from adding up
        // over the steps.
        const int64_t at = step * beat / 4;
        if (step % 4 == 0)
            dry.mix(kick, at, 0.8f);
        if (step % 8 == 4)
            dry.mix(snare, at, 0.45f, -0.1f);
        if (step % 2 == 0)
            dry.mix(hat, at, 0.14f, 0.4f);
        if (step % 4 == 2) {
            // The chord changes every two beats: steps 0 to 7 and 16 to 23 stand on the tonic, the
            // others on degree 4. Adding 2 * i stacks thirds, so degree 4 gives 4, 6 and 8.
            const int degree = (step / 8) % 2 ? 4 : 0;
            for (int i = 0; i < 3; ++i) {
                const Mono stab = voice::pluck(midiHz(root + 24 + scaleStep(false, degree + 2 * i)), 0.5, 0.6,
                                               93 + uint64_t(i));
                dry.mix(stab, at, 0.12f, i - 1.0f);
                send.mix(stab, at, 0.2f, i - 1.0f);
            }
        }
    }
    // Eight beats are 4.0 s, exactly where the 32 steps end.
    const int64_t hit = 8 * beat;
    dry.mix(kick, hit, 0.9f);
    dry.mix(voice::crash(94, 1.0), hit, 0.22f);
    for (const int degree : {0, 4, 7, 9}) {
        const Mono chord =
            voice::fm(midiHz(root + 12 + scaleStep(false, degree)), 0.4, 1, 1.6, 0.2, {0.005, 0.2, 0.5, 0.6});
        dry.mix(chord, hit, 0.15f);
        send.mix(chord, hit, 0.25f);
    }
    return finish(std::move(dry), send, ReverbFactoryPreset::mediumRoom, 0.9, 0.4f);
}

Stereo jingleNight()
{
    const int root = 52; // E minor
    const double length = 7.0;
    Stereo dry(framesOf(length)), send(framesOf(length));
    const int arpeggio[] = {0, 2, 4, 7, 4, 2, 5, 7, 9, 11, 9, 7};
    for (int i = 0; i < 12; ++i) {
        const int64_t at = framesOf(0.35 * i);
        const Mono string =
            voice::pluck(midiHz(root + scaleStep(true, arpeggio[i])), 2.2, 0.5, 300 + uint64_t(i));
        dry.mix(string, at, 0.3f, i % 2 ? 0.4f : -0.4f);
        send.mix(string, at, 0.45f, i % 2 ? 0.4f : -0.4f);
    }
    // Kept out of the send, so the long hall carries no bass from it.
    const Mono low = voice::additive(midiHz(root - 12), 4.6, {1, 0.3f, 0.1f}, {0.8, 0.5, 0.8, 1.2});
    dry.mix(low, 0, 0.3f);
    const Mono last = voice::additive(midiHz(root + 12), 1.5, {1, 0.2f}, {0.05, 0.3, 0.6, 1.0}, 8, 5, 8);
    // 4.2 s is 12 x 0.35, the slot after the twelfth string, so this note arrives in time.
    dry.mix(last, framesOf(4.2), 0.18f, 0.2f);
    send.mix(last, framesOf(4.2), 0.3f, 0.2f);
    return finish(std::move(dry), send, ReverbFactoryPreset::largeHall, 2.6, 0.5f);
}

} // namespace quorvane::demo::pieces
