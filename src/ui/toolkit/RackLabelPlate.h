#pragma once

#include <QColor>
#include <QWidget>

namespace quorvane {

/// A panel's title strip: the title in capitals in its accent (glowing under a glow skin) on
/// a raised steel plate with a hairline under it, and an optional view at the trailing end.
class RackLabelPlate : public QWidget {
    Q_OBJECT
public:
    RackLabelPlate(const QString& title, const QColor& accent, QWidget* trailing = nullptr,
                   QWidget* parent = nullptr);

    QString text() const { return m_text; }
    /// Rounds the plate's top corners (a panel sets its own radius).
    void setTopRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_accent;
    QFont m_font;
    qreal m_topRadius = 0;
};

} // namespace quorvane
