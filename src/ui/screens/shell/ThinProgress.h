#pragma once

#include <QWidget>

namespace quorvane {

/// A thin progress line, 3 points tall across the width it is given: an amber capsule over
/// a dark one, as long as value ÷ total of the width.
class ThinProgress : public QWidget {
    Q_OBJECT
public:
    explicit ThinProgress(QWidget* parent = nullptr);

    void setProgress(double value, double total);
    /// value ÷ total within 0…1; below 0 or not a number gives 0, above 1 gives 1 (so a
    /// positive value over a total of 0 fills the bar).
    static double fraction(double value, double total);
    double fraction() const { return fraction(m_value, m_total); }

    QSize sizeHint() const override { return {100, 3}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value = 0;
    double m_total = 1;
};

} // namespace quorvane
