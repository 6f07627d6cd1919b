#pragma once

#include "ui/screens/StationStores.h"

#include <QRectF>
#include <QWidget>

namespace quorvane {

/// The PROGRAM tab: the clock list and editor and the weekly schedule side by side over
/// two thirds of the height, the timed events across the rest. It keeps nothing; each pane
/// takes its stores from the bundle.
class ProgramView : public QWidget {
    Q_OBJECT
public:
    struct Frames {
        /// The width the clock editor gives its list of clocks.
        qreal listWidth = 0;
        QRectF clockEditor;
        QRectF schedule;
        QRectF events;
    };

    explicit ProgramView(const StationStores& stores, QWidget* parent = nullptr);

    /// The panes' frames in a space of `size` points.
    static Frames frames(QSizeF size);

    qreal listWidth() const { return m_listWidth; }

Q_SIGNALS:
    /// The clock list's width follows the screen's; the clock editor takes it from here.
    void listWidthChanged(qreal width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_clockEditor = nullptr;
    QWidget* m_schedule = nullptr;
    QWidget* m_events = nullptr;
    qreal m_listWidth = 0;
};

} // namespace quorvane
