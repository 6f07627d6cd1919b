#pragma once

#include <QColor>

namespace quorvane {

/// Everything a skin is: the colours, switches and corner radius every rack view paints
/// with. A plain value; `Rack::current()` holds the one in force.
struct SkinPalette {
    QColor steel0;
    QColor steel1;
    QColor steel2;
    QColor steel3;
    QColor hairline;
    QColor screw;
    QColor amber;
    QColor amberDim;
    QColor cyan;
    QColor green;
    QColor red;
    QColor violet;
    QColor textPrimary;
    QColor textDim;
    bool brushed = false;
    bool screws = false;
    bool glow = false;
    bool monoLabels = false;
    qreal radius = 0;
    QColor capTop;
    QColor capBottom;
    QColor capLine;
};

} // namespace quorvane
