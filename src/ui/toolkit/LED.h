#pragma once

#include <QColor>
#include <QWidget>

namespace quorvane {

/// A lamp: lit in its colour (with a glow under a glow skin) or dark. A lamp that is on and
/// pulsing breathes with the shared pulse clock between full brightness and 0.55, its glow
/// between 0.9 and 0.5; it starts and stops whenever either switch changes.
class LED : public QWidget {
    Q_OBJECT
public:
    LED(bool on, const QColor& color, qreal size, bool pulsing = false, QWidget* parent = nullptr);
    ~LED() override;

    bool isOn() const { return m_on; }
    void setOn(bool on);
    const QColor& color() const { return m_color; }
    void setColor(const QColor& color);
    bool pulsing() const { return m_pulsing; }
    void setPulsing(bool pulsing);
    /// True while the lamp follows the pulse clock.
    bool isBreathing() const { return m_on && m_pulsing; }

    /// The lamp's opacity and its glow's opacity right now.
    qreal opacity() const;
    qreal glowOpacity() const;

    /// Paints a lamp centred at `center` (composite controls draw theirs with this).
    static void paint(QPainter& painter, QPointF center, qreal size, bool on, const QColor& color,
                      qreal opacity = 1, qreal glowOpacity = 0.9);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    bool m_on;
    QColor m_color;
    qreal m_size;
    bool m_pulsing;
};

} // namespace quorvane
