/*
 * Lays out a panel's preset tiles in equal columns and reports clicks by index. The column count
 * comes from columns() both when the height is asked for and when the tiles are placed, so the two
 * agree for the same width. The grid also paints the glow of lit tiles, because a tile cannot
 * paint outside its own rectangle.
 */
#include "ui/screens/sound/PresetGrid.h"

#include "ui/screens/sound/PresetTile.h"
#include "ui/toolkit/RackGlow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quorvane {

namespace {
constexpr qreal kGlowRadius = 5;
} // namespace

PresetGrid::PresetGrid(const QStringList& names, const QColor& accent, std::function<void(int)> choose,
                       QWidget* parent)
    : QWidget(parent)
{
    for (int i = 0; i < names.size(); ++i) {
        auto* tile = new PresetTile(names[i], accent, this);
        // Each tile keeps its own copy of the callback and its index, so the order of names is the
        // numbering the owner sees.
        connect(tile, &PresetTile::clicked, this, [choose, i] { choose(i); });
        m_tiles.push_back(tile);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int PresetGrid::columns(int width)
{
    // n columns need 112n + 6(n − 1), which fits when n ≤ (width + 6) / 118. A width of 348 gives
    // 3 columns, 347 gives 2, and a very narrow grid still gets 1.
    return std::max(1, (width + kSpacing) / (kMinColumn + kSpacing));
}

int PresetGrid::heightForWidth(int width) const
{
    const int n = int(m_tiles.size());
    if (n == 0)
        return 0;
    const int cols = columns(width);
    // Rounds up: 7 tiles in 3 columns need 3 rows, which are 3 · 26 + 2 · 6 = 90 high.
    const int rows = (n + cols - 1) / cols;
    return rows * int(PresetTile::kHeight) + (rows - 1) * kSpacing;
}

QSize PresetGrid::sizeHint() const
{
    const int w = 3 * kMinColumn + 2 * kSpacing;
    return {w, heightForWidth(w)};
}

void PresetGrid::setSelected(const QString& name)
{
    bool changed = false;
    for (PresetTile* tile : m_tiles) {
        // Compared before the tile is updated, since afterwards nothing would differ. The grid
        // needs its own repaint because the glow is drawn here.
        changed |= tile->isSelected() != (tile->name() == name);
        tile->setSelected(tile->name() == name);
    }
    if (changed)
        update();
}

void PresetGrid::resizeEvent(QResizeEvent*)
{
    const int cols = columns(width());
    const qreal tileWidth = (width() - qreal(kSpacing) * (cols - 1)) / cols;
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        const int row = int(i) / cols;
        const int col = int(i) % cols;
        // Both edges are cut to whole pixels from the exact position, so rounding does not add up
        // across a row. At width 350 the first tile spans 0 to 112 and the second 118 to 231, one
        // pixel wider.
        const int left = int(col * (tileWidth + kSpacing));
        const int right = int((col + 1) * (tileWidth + kSpacing) - kSpacing);
        m_tiles[i]->setGeometry(left, row * int(PresetTile::kHeight + kSpacing), right - left,
                                int(PresetTile::kHeight));
    }
}

// Qt paints a parent before its children, so the tiles cover the middle of each glow and only its
// spread shows.
void PresetGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (const PresetTile* tile : m_tiles) {
        const PresetTile::Look look = tile->currentLook();
        if (!look.glow)
            continue;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(tile->geometry()), look.radius, look.radius);
        RackGlow::paint(painter, shape, *look.glow, kGlowRadius);
    }
}

} // namespace quorvane
