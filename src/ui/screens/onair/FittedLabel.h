#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace quorvane {

/// One line of text that gives way when room is short: it shrinks down to a smallest scale
/// of its font first and only then is cut short with an ellipsis. Asks for no width of its
/// own, so it never pushes its neighbours aside.
class FittedLabel : public QWidget {
    Q_OBJECT
public:
    FittedLabel(const QString& text, const QFont& font, const QColor& color, qreal minimumScale,
                QWidget* parent = nullptr);

    QString text() const { return m_text; }
    /// The font the text is drawn in at the current width.
    QFont fittedFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
    qreal m_minimumScale;
};

} // namespace quorvane
