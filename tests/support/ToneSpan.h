#pragma once

#include "support/TestSignals.h"

#include <cstdint>

namespace quorvane::test {

/// What a recording shows of one steady tone played through a live chain: where it starts
/// and ends, how much of that span fell silent (runs of kSilentRun samples or more below
/// −90 dBFS, which a sine never has), and the tone's coherent amplitude: the amplitude at its
/// frequency in 100 ms windows, averaged, so that gaps, skips and broken-up blocks lower it
/// where a peak reading would not.
struct ToneSpan {
    static constexpr int64_t kSilentRun = 8;

    int64_t onset = -1; // first sample of the tone (-1: none heard)
    int64_t end = -1;   // one past its last sample
    double silentShare = 1;
    double amplitude = 0;

    /// Analyses `recorded` for a tone of `frequency` Hz at `rate`; the first and last
    /// `edgeSeconds` of the span (where a chain's dynamics settle) are left out of the
    /// amplitude, not out of the silent share.
    static ToneSpan of(const Samples& recorded, double frequency, double rate, double edgeSeconds = 0.1);
    /// The amplitude at `frequency` of the `frames` samples from `from` (choose a window of
    /// whole cycles: then a tone at another such frequency adds nothing).
    static double amplitudeAt(const Samples& recorded, int64_t from, int64_t frames, double frequency,
                              double rate);
    /// The first sample at or after `from` louder than `level` (-1: none).
    static int64_t onsetAfter(const Samples& recorded, int64_t from, float level);
};

} // namespace quorvane::test
