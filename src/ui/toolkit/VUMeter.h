#pragma once

#include <QColor>
#include <QWidget>

namespace quorvane {

struct SkinPalette;

/// A horizontal segmented level meter: green, then amber above 68 %, red above 88 % of the
/// segments; segments up to the level are lit, the rest shown faintly. It shows the level it
/// is given and keeps no timing of its own.
class VUMeter : public QWidget {
    Q_OBJECT
public:
    explicit VUMeter(int segments = 24, QWidget* parent = nullptr);

    float level() const { return m_level; }
    void setLevel(float level);
    int segments() const { return m_segments; }

    /// Segments lit at `level` (clamped to 0…1, not a number as 0), truncated.
    static int litCount(float level, int segments);
    static QColor segmentColor(int index, int segments, const SkinPalette& skin);

    QSize sizeHint() const override { return {160, 10}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float m_level = 0;
    int m_segments;
};

} // namespace quorvane
