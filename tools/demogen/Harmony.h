#pragma once

namespace quorvane::demo {

/// Notes of a key by scale degree: degree 0 is the tonic, 7 the tonic an octave up, -1 the
/// leading note below. Returns semitones above the tonic.
inline int scaleStep(bool minor, int degree)
{
    static const int major[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int natural[7] = {0, 2, 3, 5, 7, 8, 10};
    const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    const int inOctave = degree - 7 * octave;
    return 12 * octave + (minor ? natural : major)[inOctave];
}

} // namespace quorvane::demo
