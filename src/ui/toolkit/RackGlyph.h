#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace quorvane {

/// The program's icons, drawn in code with lines and simple shapes so they take any colour
/// and size and look the same on every desktop.
class RackGlyph {
public:
    enum class Kind {
        none,
        play,
        stop,
        forward,
        mic,
        micSlash,
        headphones,
        clock,
        bolt,
        grip,
        list,
        note,
        noteList,
        gear,
        calendar,
        radioWaves,
        antenna,
        sliders,
        plus,
        trash,
        /// A filled disc with an X cut out of it: clears what stands beside it.
        xmarkCircle,
        /// A keyboard's octave: white keys with three black ones.
        pianoKeys
    };

    static void paint(QPainter& painter, const QRectF& box, Kind kind, const QColor& color);
};

} // namespace quorvane
