#pragma once

#include <QColor>
#include <QString>

namespace quorvane {

/// The small arrows of the platform's pickers and steppers (a drop-down's, a stepper's up
/// and down), drawn in a skin's colour. A style sheet takes them only as image files, so
/// each arrow in each colour asked for is drawn once, at single and double density, into
/// a folder of this run's own that goes when the program ends.
class IndicatorImages {
public:
    enum class Arrow { down, up };

    /// The file of `arrow` in `color`, for a style sheet's url(); made on first use. Empty
    /// when no image can be written, and the controls then show no arrow.
    static QString path(Arrow arrow, const QColor& color);

    /// The arrow's size in pixels at single density.
    static constexpr int kWidth = 9;
    static constexpr int kHeight = 6;
};

} // namespace quorvane
