#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace quorvane {

/// A fader's knob in the skin's cap colours: a shaded block with grip lines and a centre
/// line, casting a soft shadow. The accent is accepted for the callers' sake; the skin
/// decides every colour.
class FaderCap {
public:
    static void paint(QPainter& painter, const QRectF& box, const QColor& accent);
};

} // namespace quorvane
