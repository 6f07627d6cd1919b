#pragma once

#include <QString>
#include <QVector>

namespace quorvane {

/// A fader's range, lower…upper.
struct FaderRange {
    float lower = 0;
    float upper = 1;
};

/// A scale mark beside a fader's slot.
struct FaderMark {
    float value;
    QString label;
};

/// The law between a fader's position (0 bottom … 1 top) and its value: linear, or the
/// station's decibel law (−60, −40, −24, −12, −6, 0 dB at 0, 0.14, 0.36, 0.60, 0.79, 1,
/// linear in dB between), which the screen faders and the control surface share.
class FaderTaper {
public:
    enum class Kind { linear, decibel };

    /// The value at position `p` (clamped into 0…1; not a number counts as 0), clamped into
    /// the range.
    static float value(Kind taper, float p, FaderRange range);
    /// The position of `v`, 0…1. The decibel law ignores the range.
    static float position(Kind taper, float v, FaderRange range);
    static QVector<FaderMark> marks(Kind taper, FaderRange range);
    /// The readout of a value: "−∞" at the bottom of a decibel fader, a whole percentage,
    /// or the number with `decimals` and the unit ("+" before positive dB).
    static QString readout(Kind taper, float v, FaderRange range, const QString& unit, int decimals,
                           bool percent);
};

} // namespace quorvane
