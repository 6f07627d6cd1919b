#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace quorvane {

/// A scrolling column of panels: each spans the column's width, they stack 10 points apart
/// from the top, and the column scrolls once they are taller than the space offered.
class PanelColumn : public QScrollArea {
    Q_OBJECT
public:
    explicit PanelColumn(int height, QWidget* parent = nullptr);

    /// Adds a panel below the others; a panel that `fills` stretches down to the column's
    /// bottom (the last one of a column, as a rule).
    void addPanel(QWidget* panel, bool fills = false);

private:
    QVBoxLayout* m_stack;
};

} // namespace quorvane
