#pragma once

#include "ui/toolkit/FaderTaper.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <limits>
#include <optional>

namespace quorvane {

/// The vertical fader every level, time and effect control is built from: a readout box,
/// the fader area (scale marks, slot, optional meter, cap) and an optional caption. It edits
/// a value it does not keep: it reads it through `get` at every paint and writes it through
/// `set` when dragged, double-clicked or adjusted by assistive technology. Dragging moves the
/// cap from where it was grabbed; with Shift or Alt held it moves a quarter as far (window
/// managers take Alt-drags for themselves, so Shift does it too). It takes the keyboard's
/// focus, and the arrow keys then move it as assistive technology does.
class VFader : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString label;
        FaderRange range{0, 1};
        QString unit;
        int decimals = 1;
        bool percent = false;
        QColor accent;
        qreal height = 200;
        FaderTaper::Kind taper = FaderTaper::Kind::linear;
        std::optional<float> resetValue;
        qreal faderWidth = 40;
        bool showLabel = true;
    };

    VFader(Config config, std::function<float()> get, std::function<void(float)> set,
           QWidget* parent = nullptr);

    /// Shows a level meter beside the slot, read at every paint.
    void setMeter(std::function<float()> level);

    const Config& config() const { return m_config; }
    /// A new width for the fader area and height for its travel, for a panel whose room changed.
    void setFaderSize(qreal faderWidth, qreal height);
    float value() const { return m_get(); }
    QString readout() const;
    /// Moves the value 0.02 up or down in position under the fader's law (also the arrow keys).
    void increment();
    void decrement();

    /// The fader area within the widget, and the cap's travel in it.
    QRectF area() const;
    qreal travel() const;
    /// The cap's rectangle for the current value.
    QRectF capRect() const;
    /// Where the level meter is drawn; a new level repaints only this.
    QRectF meterRect() const;
    /// The opacity the cap and caption are drawn with (dim while disabled).
    qreal capOpacity() const { return isEnabled() ? 1 : 0.45; }

    /// Repaints when the bound value differs from the one last painted: a panel calls it for
    /// each of its faders when its settings change, and only the faders that moved repaint.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    qreal totalWidth() const;
    void step(float delta);

    Config m_config;
    std::function<float()> m_get;
    std::function<void(float)> m_set;
    std::function<float()> m_meter;
    float m_painted = std::numeric_limits<float>::quiet_NaN();
    std::optional<QPointF> m_pressAt;
    std::optional<float> m_dragStart;
};

} // namespace quorvane
