#pragma once

#include "ui/toolkit/RackGlyph.h"

#include <QAbstractButton>
#include <QColor>

namespace quorvane {

class LED;

/// One key of the transport: a lamp, a symbol and a title on steel, lit in its colour
/// with an outline and a glow while its function is active. A disabled key is dimmed and
/// does nothing. The owner sets what it shows; a click is reported by clicked().
class TransportKey : public QAbstractButton {
    Q_OBJECT
public:
    TransportKey(const QString& title, RackGlyph::Kind icon, const QColor& color, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return text(); }
    void setIcon(RackGlyph::Kind icon);
    RackGlyph::Kind glyph() const { return m_icon; }
    void setLit(bool lit);
    bool isLit() const { return m_lit; }
    void setPulsing(bool pulsing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// Places the lamp, symbol and title centred in the key, the title shrunk to 80 %
    /// of its size when short of room.
    void layoutContent();

    RackGlyph::Kind m_icon;
    QColor m_color;
    bool m_lit = false;
    LED* m_lamp = nullptr;
    QRectF m_glyphBox;
    QRectF m_titleBox;
    QFont m_titleFont;
};

} // namespace quorvane
