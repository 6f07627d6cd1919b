#pragma once

#include <QColor>
#include <QPixmap>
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
        /// A filled disc with a plus cut out of it: adds one more to a list.
        plusCircle,
        /// Three rows of three filled squares: the cart wall's pads.
        padGrid,
        /// A keyboard's octave: white keys with three black ones.
        pianoKeys,
        /// A ring around a dot: starts a recording.
        record,
        /// A filled triangle with an exclamation mark cut out of it.
        warning,
        /// A filled disc with a check mark cut out of it.
        checkmark,
        /// One arrow turning clockwise: looks again.
        refresh,
        /// Two arrows chasing each other round: keeps checking.
        cycle,
        eye,
        /// A page with a plus at its corner.
        documentPlus,
        /// A folder with a plus on it.
        folderPlus,
        /// An arrow rising out of a tray: sends something out.
        share,
        /// A ring with a minus: takes something away.
        minusCircle,
        /// A square with a plus, over the corner of another.
        plusSquares,
        /// A ring with three dots: more choices.
        ellipsisCircle
    };

    static void paint(QPainter& painter, const QRectF& box, Kind kind, const QColor& color);
    /// The glyph as an icon `side` pixels square (at the screen's pixel ratio), for the places
    /// that take icons: menus, list rows, labels.
    static QPixmap pixmap(Kind kind, const QColor& color, int side);
};

} // namespace quorvane
