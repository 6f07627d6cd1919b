#pragma once

#include <QWidget>

namespace quorvane {

/// The window background: a steel gradient, the brushed streaks under a brushed skin, and a
/// faint light from the top edge. Holds whatever the screen puts in it.
class RackBackground : public QWidget {
    Q_OBJECT
public:
    explicit RackBackground(QWidget* parent = nullptr);

    /// Paints the background over `area` (dialogs and sheets lay it behind their content).
    static void paint(QPainter& painter, const QRectF& area);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quorvane
