/*
 * Builds a music bed that repeats without a seam. Pads, bass, kick and hat are mixed into a dry
 * track three loops long, and the pads also into a send that feeds only the reverb. The room is
 * added over the full length before the middle loop is cut out and brought to its peak level.
 */
#include "Pieces.h"

#include "Harmony.h"
#include "Mastering.h"
#include "Voices.h"

namespace quorvane::demo::pieces {

Stereo stationIDBed()
{
    // Rounded to whole frames once; bars and loop are multiples of it, so the beats cannot drift
    // against the loop's length.
    const int64_t beat = int64_t(std::llround(kRate * 60.0 / kBedBpm));
    const int64_t bar = 4 * beat;
    const int64_t loop = kBedBars * bar;
    const int root = 53; // F major
    const int chords[] = {0, 5, 3, 4};

    // The loop is played three times over and the middle one kept: what rings past the end
    // of one pass (notes and room) is then exactly what sounds at the start of the next.
    Stereo dry(3 * loop), send(3 * loop);
    const Mono kick = voice::kick(90, 45, 0.35);
    const Mono tick = voice::hat(501, false);
    std::vector<float> harmonics;
    for (int h = 1; h <= 6; ++h)
        harmonics.push_back(float(1 / std::pow(h, 1.8)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int b = 0; b < kBedBars; ++b) {
            const int64_t at = pass * loop + b * bar;
            const int degree = chords[b % 4];
            // Every second scale step makes a triad, its three notes panned to -0.4, 0 and 0.4.
            for (int i = 0; i < 3; ++i) {
                const Mono pad = voice::additive(midiHz(root + scaleStep(false, degree + 2 * i)),
                                                 double(bar) / kRate, harmonics, {0.5, 0.5, 0.85, 0.9}, 12);
                dry.mix(pad, at, 0.12f, -0.4f + 0.4f * float(i));
                send.mix(pad, at, 0.2f, -0.4f + 0.4f * float(i));
            }
            const Mono bass = voice::additive(midiHz(root - 12 + scaleStep(false, degree)),
                                              double(bar) / kRate, {1, 0.3f}, {0.3, 0.4, 0.8, 0.6});
            dry.mix(bass, at, 0.18f);
            for (int k = 0; k < 4; ++k) {
                dry.mix(kick, at + k * beat, 0.22f);
                dry.mix(tick, at + k * beat + beat / 2, 0.06f, 0.3f);
            }
        }
    }
    dry.mix(mastering::reverb(send, audio::ReverbFactoryPreset::mediumHall, 2.0), 0, 0.5f);
    Stereo bed(loop);
    std::copy(dry.left.begin() + loop, dry.left.begin() + 2 * loop, bed.left.begin());
    std::copy(dry.right.begin() + loop, dry.right.begin() + 2 * loop, bed.right.begin());
    // Comes last, because the mix and the room set the final level.
    mastering::peakTo(bed, -3);
    return bed;
}

} // namespace quorvane::demo::pieces
