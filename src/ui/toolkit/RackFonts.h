#pragma once

#include <QFont>

namespace quorvane {

/// The rack's type: DejaVu Sans Mono for the monospaced design and DejaVu Sans (whose digits
/// share one width) otherwise. Sizes are in points, where a point is one device-independent
/// pixel.
class RackFonts {
public:
    /// Label font S, weight W: the monospaced design at S when the palette's monoLabels is
    /// on, otherwise the default design at S + 0.5.
    static QFont label(qreal size, QFont::Weight weight);
    /// The size label() gives for S under the palette in force.
    static qreal labelSize(qreal size);
    /// The default design with even digits, for texts that are not labels.
    static QFont system(qreal size, QFont::Weight weight);
    static QFont mono(qreal size, QFont::Weight weight);
};

} // namespace quorvane
