#pragma once

#include <QColor>
#include <QWidget>

namespace quorvane {

/// A small coloured caption inside a list row (a track's type, an entry transition): the
/// text in its colour on a faint fill of that colour with a thin outline.
class RackBadge : public QWidget {
    Q_OBJECT
public:
    RackBadge(const QString& text, const QColor& color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QFont font() const { return m_font; }
    /// Paints a badge with its top-left at `topLeft`; returns its size (list rows draw
    /// badges without a widget each).
    static QSizeF paint(QPainter& painter, QPointF topLeft, const QString& text, const QColor& color);
    static QSizeF naturalSize(const QString& text);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
    QFont m_font;
};

} // namespace quorvane
