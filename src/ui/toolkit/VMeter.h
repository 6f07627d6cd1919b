#pragma once

#include <QColor>
#include <QWidget>

namespace quorvane {

struct SkinPalette;

/// The vertical segmented meter beside a fader's slot: green from the bottom, amber above
/// 72 %, red above 90 % of the segments; unlit segments stay faintly visible as a scale.
class VMeter : public QWidget {
    Q_OBJECT
public:
    explicit VMeter(int segments = 28, QWidget* parent = nullptr);

    float level() const { return m_level; }
    void setLevel(float level);

    static int litCount(float level, int segments);
    static QColor segmentColor(int index, int segments, const SkinPalette& skin);
    /// Paints a meter into `area` (a fader draws its own with this).
    static void paint(QPainter& painter, const QRectF& area, float level, int segments);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float m_level = 0;
    int m_segments;
};

} // namespace quorvane
