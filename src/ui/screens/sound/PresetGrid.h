#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

namespace quorvane {

class PresetTile;

/// A panel's presets as a grid of tiles in as many columns of at least 112 points as fit,
/// 6 points apart, filling the width; recomputed whenever the width changes. A tile's click
/// calls `choose` with the preset's index.
class PresetGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinColumn = 112;
    static constexpr int kSpacing = 6;

    PresetGrid(const QStringList& names, const QColor& accent, std::function<void(int)> choose,
               QWidget* parent = nullptr);

    /// Columns for a grid of width `w`: max(1, (w + 6) / 118).
    static int columns(int width);

    /// Lights the tile whose name is exactly `name`, and no other.
    void setSelected(const QString& name);
    const std::vector<PresetTile*>& tiles() const { return m_tiles; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<PresetTile*> m_tiles;
};

} // namespace quorvane
